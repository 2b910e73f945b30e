/*
 * Forwards the public interface to guiControllerImpl, which holds the state and does the layout
 * and the hit testing. Setters that can refuse a value hand back the implementation's verdict,
 * while the click sensitivity and the zoom getters go straight to its fields. Nothing is locked
 * here: a call that updates positions takes the source's mutex inside the implementation, so the
 * caller must not already hold it.
 */
#include "lmguicontroller.h"

#include "lmguicontrollerimpl.h"
#include "lmimage.h"
#include "lmassert.h"

namespace lumetra {

template <typename T>
guiController<T>::guiController() : m_pImpl(std::make_unique<guiControllerImpl<T>>())
{
}

// Defaulted here and not in the header, because unique_ptr can delete the implementation only
// where its type is complete, and the header merely declares it.
template <typename T>
guiController<T>::~guiController() = default;

template <typename T>
unsigned int guiController<T>::majorVersion()
{
    return guiControllerImpl<T>::m_uMajorVersion;
}

template <typename T>
unsigned int guiController<T>::minorVersion()
{
    return guiControllerImpl<T>::m_uMinorVersion;
}

template <typename T>
bool guiController<T>::setCanvasSize(int width, int height, bool update)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->setCanvasSize(width, height, update);
}

// Takes effect with the next layout; this call neither moves images nor repaints.
template <typename T>
void guiController<T>::setImageSpacing(double spacing)
{
    LM_ASSERT(m_pImpl);
    m_pImpl->setImageSpacing(spacing);
}

template <typename T>
bool guiController<T>::setMode(controller_mode mode, bool paint)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->setMode(mode, paint);
}

template <typename T>
bool guiController<T>::lastMapView(mapView& view) const
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->lastMapView(view);
}

template <typename T>
controller_mode guiController<T>::mode() const
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->mode();
}

template <typename T>
bool guiController<T>::setMaxZoomFactor(double factor)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->setMaxZoomFactor(factor);
}

template <typename T>
double guiController<T>::maxZoomFactor() const
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->m_dMaxZoomFactor;
}

template <typename T>
bool guiController<T>::setZoomStep(double step)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->setZoomStep(step);
}

template <typename T>
double guiController<T>::zoomStep() const
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->m_dZoomStep;
}

// Runs the layout of the current mode. With paint set, the paint callback must have been
// registered beforehand.
template <typename T>
void guiController<T>::calculate(bool paint)
{
    LM_ASSERT(m_pImpl);
    m_pImpl->updateImagePositions(paint);
}

// Returns both zoom and pan to their start, whereas resetZoom leaves the stored pan alone.
template <typename T>
void guiController<T>::reset(bool update)
{
    LM_ASSERT(m_pImpl);
    m_pImpl->reset(update);
}

template <typename T>
void guiController<T>::resetZoom(bool update)
{
    LM_ASSERT(m_pImpl);
    m_pImpl->resetZoom(update);
}

template <typename T>
bool guiController<T>::registerPaintRequestCallback(void (*fn)(void*), void* user)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->registerPaintRequestCallback(fn, user);
}

template <typename T>
void guiController<T>::onMouseDown(int x, int y)
{
    LM_ASSERT(m_pImpl);
    m_pImpl->onMouseDown(x, y);
}

template <typename T>
void guiController<T>::onMouseMove(int x, int y)
{
    LM_ASSERT(m_pImpl);
    m_pImpl->onMouseMove(x, y);
}

template <typename T>
refPtr<T> guiController<T>::onMouseUp(int x, int y, bool update, bool wantHit)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->onMouseUp(x, y, update, wantHit);
}

template <typename T>
void guiController<T>::onMouseLeave()
{
    LM_ASSERT(m_pImpl);
    m_pImpl->onMouseLeave();
}

template <typename T>
void guiController<T>::panBy(int dx, int dy)
{
    LM_ASSERT(m_pImpl);
    m_pImpl->panBy(dx, dy);
}

template <typename T>
void guiController<T>::onZoomIn()
{
    LM_ASSERT(m_pImpl);
    m_pImpl->onZoomIn();
}

template <typename T>
void guiController<T>::onZoomOut()
{
    LM_ASSERT(m_pImpl);
    m_pImpl->onZoomOut();
}

// Stored unchecked. A release yields a hit only if it lies fewer than this many pixels from the
// press, so 0 turns hits on release off.
template <typename T>
void guiController<T>::setClickSensitivity(unsigned int pixels)
{
    LM_ASSERT(m_pImpl);
    m_pImpl->m_uClickSensitivity = pixels;
}

template <typename T>
unsigned int guiController<T>::clickSensitivity() const
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->m_uClickSensitivity;
}

template <typename T>
refPtr<T> guiController<T>::getImageAt(int x, int y) const
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->getImageAt(x, y);
}

// The member definitions live in this source file, so other files can link only against the
// instantiation made here.
template class guiController<controllerImage>;

} // namespace lumetra
