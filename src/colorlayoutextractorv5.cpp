#include "colorlayoutextractorv5.h"

#include "imageerror.h"
#include "lmassert.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// --- dct8x8 --------------------------------------------------------------------

namespace {

// cos(k*pi/16)/2 in double, rounded once. Every constant is computed from this alone:
// static members of a template are initialised in no guaranteed order.
double halfCos(int k)
{
    return std::cos(k * std::numbers::pi / 16.0) / 2.0;
}

template <typename F>
F halfCosF(int k)
{
    return F(halfCos(k));
}

} // namespace

template <typename F>
const F dct8x8<F>::m_F1 = halfCosF<F>(1);
template <typename F>
const F dct8x8<F>::m_F2 = halfCosF<F>(2);
template <typename F>
const F dct8x8<F>::m_F3 = halfCosF<F>(3);
template <typename F>
const F dct8x8<F>::m_F4 = halfCosF<F>(4);
template <typename F>
const F dct8x8<F>::m_F5 = halfCosF<F>(5);
template <typename F>
const F dct8x8<F>::m_F6 = halfCosF<F>(6);
template <typename F>
const F dct8x8<F>::m_F7 = halfCosF<F>(7);
template <typename F>
const F dct8x8<F>::m_D71 = halfCosF<F>(7) - halfCosF<F>(1);
template <typename F>
const F dct8x8<F>::m_D35 = halfCosF<F>(3) - halfCosF<F>(5);
template <typename F>
const F dct8x8<F>::m_D62 = halfCosF<F>(6) - halfCosF<F>(2);
template <typename F>
const F dct8x8<F>::m_S71 = halfCosF<F>(1) + halfCosF<F>(7);
template <typename F>
const F dct8x8<F>::m_S35 = halfCosF<F>(5) + halfCosF<F>(3);
template <typename F>
const F dct8x8<F>::m_S62 = halfCosF<F>(2) + halfCosF<F>(6);

// One 8-point DCT-II scaled by c(k)/2. Sums and differences of mirrored inputs split
// it into an even half (a 4-point transform) and an odd half; each pair of outputs
// that shares a rotation costs three multiplications instead of four:
// (p*a + q*b, q*a - p*b) = (z + (p-q)*a, z - (p+q)*b) with z = q*(a+b).
template <typename F>
void dct8x8<F>::transform8(const F* in, unsigned int inStep, F* out, unsigned int outStep)
{
    const F x0 = in[0], x1 = in[inStep], x2 = in[2 * inStep], x3 = in[3 * inStep];
    const F x4 = in[4 * inStep], x5 = in[5 * inStep], x6 = in[6 * inStep], x7 = in[7 * inStep];

    const F s0 = x0 + x7, s1 = x1 + x6, s2 = x2 + x5, s3 = x3 + x4;
    const F d0 = x0 - x7, d1 = x1 - x6, d2 = x2 - x5, d3 = x3 - x4;

    // Even half.
    const F e0 = s0 + s3, e1 = s1 + s2, e2 = s0 - s3, e3 = s1 - s2;
    out[0] = m_F4 * (e0 + e1);
    out[4 * outStep] = m_F4 * (e0 - e1);
    const F z26 = m_F6 * (e2 + e3);
    out[2 * outStep] = z26 - m_D62 * e2; // F2*e2 + F6*e3
    out[6 * outStep] = z26 - m_S62 * e3; // F6*e2 - F2*e3

    // Odd half: X1 = F1 d0 + F3 d1 + F5 d2 + F7 d3, X3 = F3 d0 - F7 d1 - F1 d2 - F5 d3,
    // X5 = F5 d0 - F1 d1 + F7 d2 + F3 d3, X7 = F7 d0 - F5 d1 + F3 d2 - F1 d3.
    const F zA = m_F7 * (d0 + d3);
    const F a1 = zA - m_D71 * d0; // F1 d0 + F7 d3
    const F a7 = zA - m_S71 * d3; // F7 d0 - F1 d3
    const F zB = m_F5 * (d1 + d2);
    const F b1 = zB + m_D35 * d1; // F3 d1 + F5 d2
    const F b7 = zB - m_S35 * d2; // F5 d1 - F3 d2
    const F zC = m_F5 * (d0 - d3);
    const F c3 = zC + m_D35 * d0; // F3 d0 - F5 d3
    const F c5 = zC + m_S35 * d3; // F5 d0 + F3 d3
    const F zE = m_F7 * (d2 + d1);
    const F e13 = zE - m_D71 * d2; // F1 d2 + F7 d1
    const F e15 = zE - m_S71 * d1; // F7 d2 - F1 d1

    out[1 * outStep] = a1 + b1;
    out[3 * outStep] = c3 - e13;
    out[5 * outStep] = c5 + e15;
    out[7 * outStep] = a7 - b7;
}

template <typename F>
void dct8x8<F>::transform(const F* in, F* out)
{
    F rows[64];
    for (unsigned int r = 0; r < 8; ++r)
        transform8(in + 8 * r, 1, rows + 8 * r, 1);
    for (unsigned int c = 0; c < 8; ++c)
        transform8(rows + c, 8, out + c, 8);
}

// --- colorLayoutExtractorV5 ----------------------------------------------------

namespace {

// Pops the region of interest pushed in the constructor on every way out, so that a
// failing cell leaves the raster's region as it was.
template <typename Raster>
class roiScope {
public:
    explicit roiScope(Raster& raster) : m_rRaster(raster) { m_rRaster.pushRoi(); }
    ~roiScope()
    {
        try {
            m_rRaster.popRoi();
        } catch (const imageError&) {
            // The stack held our entry; nothing else can fail here.
        }
    }
    roiScope(const roiScope&) = delete;
    roiScope& operator=(const roiScope&) = delete;

private:
    Raster& m_rRaster;
};

constexpr unsigned int m_Zigzag[6] = {0, 1, 8, 16, 9, 2};

} // namespace

template <typename P, typename C, typename F>
unsigned int colorLayoutExtractorV5<P, C, F>::setNumYCoeffs(unsigned int n)
{
    m_uNumYCoeffs = std::clamp(n, 1u, 64u);
    return m_uNumYCoeffs;
}

template <typename P, typename C, typename F>
unsigned int colorLayoutExtractorV5<P, C, F>::setNumCbCrCoeffs(unsigned int n)
{
    m_uNumCbCrCoeffs = std::clamp(n, 1u, 64u);
    return m_uNumCbCrCoeffs;
}

template <typename P, typename C, typename F>
void colorLayoutExtractorV5<P, C, F>::partition(unsigned int n, unsigned int* lengths)
{
    // n = 8q + r: with r <= 4 the first r odd cells are one longer than q, with r >= 5
    // all cells are q + 1 and the first 8 - r odd cells one shorter.
    const unsigned int q = n / 8, r = n % 8;
    const bool longer = r <= 4;
    unsigned int oddToChange = longer ? r : 8 - r;
    for (unsigned int i = 0; i < 8; ++i) {
        lengths[i] = longer ? q : q + 1;
        if ((i & 1u) && oddToChange > 0) {
            lengths[i] = longer ? lengths[i] + 1 : lengths[i] - 1;
            --oddToChange;
        }
    }
}

template <typename P, typename C, typename F>
void colorLayoutExtractorV5<P, C, F>::computeGrid(unsigned int width, unsigned int height)
{
    unsigned int widths[8], heights[8];
    partition(width, widths);
    partition(height, heights);
    unsigned int y = 0;
    for (unsigned int i = 0; i < 8; ++i) {
        unsigned int x = 0;
        for (unsigned int j = 0; j < 8; ++j) {
            m_Rois[i * 8 + j] = {x, y, widths[j], heights[i]};
            x += widths[j];
        }
        y += heights[i];
    }
    m_uLastWidth = width;
    m_uLastHeight = height;
}

template <typename P, typename C, typename F>
void colorLayoutExtractorV5<P, C, F>::init(imageV5<P, C>& raster)
{
    if (!raster.created())
        THROW_IMAGE_ERROR(imageError::ImageNotCreated);
    if (raster.width() < 8 || raster.height() < 8)
        THROW_IMAGE_ERROR(imageError::ImageBadSize);
    m_bInitialized = false;
    m_pImage = &raster;
    if (raster.width() != m_uLastWidth || raster.height() != m_uLastHeight)
        computeGrid(raster.width(), raster.height());
    m_bInitialized = true;
}

template <typename P, typename C, typename F>
void colorLayoutExtractorV5<P, C, F>::clampChroma(F& cb, F& cr)
{
    const F length = std::sqrt(cb * cb + cr * cr);
    if (length > F(220)) {
        const F scale = F(220) / length;
        cb *= scale;
        cr *= scale;
    }
}

template <typename P, typename C, typename F>
void colorLayoutExtractorV5<P, C, F>::transformPlanes()
{
    dct8x8<F>::transform(m_RawY, m_CoeffY);
    dct8x8<F>::transform(m_RawCb, m_CoeffCb);
    dct8x8<F>::transform(m_RawCr, m_CoeffCr);
}

template <typename P, typename C, typename F>
void colorLayoutExtractorV5<P, C, F>::extractRawData()
{
    if (!m_bInitialized)
        THROW_IMAGE_ERROR(imageError::InstanceNotInitialized);
    // Only the transparent-cell path is shared; measuring cells is the byte class's job.
    if (m_AlphaMode != SKIP_ALPHA)
        THROW_IMAGE_ERROR(imageError::IllegalBaseCall);
    extractSkipAlphaData();
}

template <typename P, typename C, typename F>
unsigned int colorLayoutExtractorV5<P, C, F>::fillMissingCells(bool* present, bool forward)
{
    unsigned int numFound = 0;
    for (unsigned int step = 0; step < 64; ++step) {
        const unsigned int k = forward ? step : 63 - step;
        if (!present[k]) {
            const int i = int(k / 8), j = int(k % 8);
            F sumY = 0, sumCb = 0, sumCr = 0;
            unsigned int count = 0;
            for (int ii = i - 1; ii <= i + 1; ++ii) {
                for (int jj = j - 1; jj <= j + 1; ++jj) {
                    if (ii < 0 || ii > 7 || jj < 0 || jj > 7 || !present[ii * 8 + jj])
                        continue;
                    sumY += m_RawY[ii * 8 + jj];
                    sumCb += m_RawCb[ii * 8 + jj];
                    sumCr += m_RawCr[ii * 8 + jj];
                    ++count;
                }
            }
            if (count > 0) {
                m_RawY[k] = sumY / F(count);
                m_RawCb[k] = sumCb / F(count);
                m_RawCr[k] = sumCr / F(count);
                present[k] = true; // later cells of this pass may take it as a neighbour
            }
        }
        if (present[k])
            ++numFound;
    }
    return numFound;
}

template <typename P, typename C, typename F>
void colorLayoutExtractorV5<P, C, F>::extractSkipAlphaData()
{
    // Both callers, the extractRawData() overrides, have refused an unbound extractor.
    LM_ASSERT(m_AlphaMode==SKIP_ALPHA);
    LM_ASSERT(m_bInitialized);

    const unsigned int numAlphaROIs = 64;
    bool present[numAlphaROIs];
    unsigned int numFound = 0;
    {
        meanExtractorV5<P, C, F> mean;
        arrayV5<C> cellColor(3);
        roiScope<imageV5<P, C>> scope(*m_pImage);
        for (unsigned int k = 0; k < numAlphaROIs; ++k) {
            m_pImage->setRoi(m_Rois[k]);
            present[k] = mean.extractSkipAlpha(*m_pImage, cellColor);
            if (!present[k])
                continue;
            const double r = cellColor[0], g = cellColor[1], b = cellColor[2];
            m_RawY[k] = F(0.587 * g + 0.114 * b + 0.299 * r);
            F cb = F(-0.331264 * g + 0.5 * b - 0.168736 * r);
            F cr = F(-0.418688 * g - 0.081312 * b + 0.5 * r);
            cb *= F(5);
            cr *= F(5);
            clampChroma(cb, cr);
            m_RawCb[k] = cb;
            m_RawCr[k] = cr;
            ++numFound;
        }
    }

    if (numFound == 0) {
        for (unsigned int k = 0; k < numAlphaROIs; ++k) {
            m_RawY[k] = F(220);
            m_RawCb[k] = F(0);
            m_RawCr[k] = F(0);
        }
    } else if (numFound < numAlphaROIs) {
        numFound = fillMissingCells(present, true);
        if (numFound < numAlphaROIs)
            numFound = fillMissingCells(present, false);
        LM_ASSERT(numFound==numAlphaROIs);
    }
    transformPlanes();
}

template <typename P, typename C, typename F>
void colorLayoutExtractorV5<P, C, F>::extractLumetraFeature(F* out)
{
    if (!m_bInitialized)
        THROW_IMAGE_ERROR(imageError::InstanceNotInitialized);
    if (!out)
        THROW_IMAGE_ERROR(imageError::BadParameter);
    extractRawData();
    const F scale = F(0.00069);
    for (unsigned int k = 0; k < 6; ++k) {
        const unsigned int z = m_Zigzag[k];
        out[3 * k] = m_CoeffY[z] * scale;
        out[3 * k + 1] = m_CoeffCr[z] * scale;
        out[3 * k + 2] = m_CoeffCb[z] * scale;
    }
}

// --- byteColorLayoutExtractorV5 ------------------------------------------------

template <typename F>
F byteColorLayoutExtractorV5<F>::m_Y_red[256];
template <typename F>
F byteColorLayoutExtractorV5<F>::m_Y_green[256];
template <typename F>
F byteColorLayoutExtractorV5<F>::m_Y_blue[256];
template <typename F>
F byteColorLayoutExtractorV5<F>::m_Cb_red[256];
template <typename F>
F byteColorLayoutExtractorV5<F>::m_Cb_green[256];
template <typename F>
F byteColorLayoutExtractorV5<F>::m_Cb_blue[256];
template <typename F>
F byteColorLayoutExtractorV5<F>::m_Cr_red[256];
template <typename F>
F byteColorLayoutExtractorV5<F>::m_Cr_green[256];
template <typename F>
F byteColorLayoutExtractorV5<F>::m_Cr_blue[256];
// Filled during static initialisation, before main() and so before any extractor.
template <typename F>
const bool byteColorLayoutExtractorV5<F>::m_bTablesInitialized = byteColorLayoutExtractorV5<F>::initTables();

template <typename F>
bool byteColorLayoutExtractorV5<F>::initTables()
{
    for (unsigned int i = 0; i < 256; ++i) {
        const F v = F(i);
        m_Y_red[i] = v * F(0.299);
        m_Y_green[i] = v * F(0.587);
        m_Y_blue[i] = v * F(0.114);
        m_Cb_red[i] = v * F(-0.168736);
        m_Cb_green[i] = v * F(-0.331264);
        m_Cb_blue[i] = v * F(0.5);
        m_Cr_red[i] = v * F(0.5);
        m_Cr_green[i] = v * F(-0.418688);
        m_Cr_blue[i] = v * F(-0.081312);
    }
    return true;
}

template <typename F>
void byteColorLayoutExtractorV5<F>::setBgColor(const rgb<unsigned char>& c)
{
    base::setBgColor(c);
    m_MeanExtractor.setBgColor(c);
}

template <typename F>
void byteColorLayoutExtractorV5<F>::extractRawData()
{
    if (!this->m_bInitialized)
        THROW_IMAGE_ERROR(imageError::InstanceNotInitialized);
    if (this->m_AlphaMode == base::SKIP_ALPHA) {
        this->extractSkipAlphaData();
        return;
    }
    // Any other mode would leave the cells unmeasured and the planes meaningless.
    if (this->m_AlphaMode != base::IGNORE_ALPHA && this->m_AlphaMode != base::APPLY_ALPHA)
        THROW_IMAGE_ERROR(imageError::BadParameter);
    // The colour may have been set through the generic class.
    m_MeanExtractor.setBgColor(this->m_BgColor);

    imageV5<unsigned int, unsigned char>& raster = *this->m_pImage;
    arrayV5<unsigned char> cellColor(3);
    {
        roiScope<imageV5<unsigned int, unsigned char>> scope(raster);
        for (unsigned int k = 0; k < 64; ++k) {
            raster.setRoi(this->m_Rois[k]);
            if (this->m_AlphaMode == base::IGNORE_ALPHA)
                m_MeanExtractor.extract(raster, cellColor);
            else
                m_MeanExtractor.extractApplyAlpha(raster, cellColor);
            const unsigned char r = cellColor[0], g = cellColor[1], b = cellColor[2];
            const F y = (m_Y_green[g] + m_Y_blue[b]) + m_Y_red[r];
            F cb = F(5) * ((m_Cb_green[g] + m_Cb_blue[b]) + m_Cb_red[r]);
            F cr = F(5) * ((m_Cr_green[g] + m_Cr_blue[b]) + m_Cr_red[r]);
            base::clampChroma(cb, cr);
            this->m_RawY[k] = y;
            this->m_RawCb[k] = cb;
            this->m_RawCr[k] = cr;
        }
    }
    this->transformPlanes();
}

template class dct8x8<float>;
template class colorLayoutExtractorV5<unsigned int, unsigned char, float>;
template class byteColorLayoutExtractorV5<float>;
