/*
 * Builds the exception objects of the raster and feature code and turns their cause numbers into
 * English text. Both constructors store the cause and a location, with "unknown" standing in for a
 * missing file or line. The cause text is not stored but looked up when causeStr is called.
 */
#include "imageerror.h"

namespace {

// Any negative line counts as unknown, not just the -1 that the short constructor stores.
std::string lineText(int line)
{
    return line < 0 ? std::string("unknown") : std::to_string(line);
}

} // namespace

imageError::imageError(eCause cause)
    : m_eCause(cause), m_strFile("unknown"), m_iLine(-1), m_strLine(lineText(-1))
{
}

// A null file is replaced because a std::string must not be built from a null pointer.
// THROW_IMAGE_ERROR passes no text, so text() is empty for errors raised through it.
imageError::imageError(eCause cause, const char* file, int line, const std::string& text)
    : m_eCause(cause), m_strFile(file ? file : "unknown"), m_iLine(line), m_strLine(lineText(line)),
      m_strText(text)
{
}

// Rewrites the stored string on each call, which is why it is not const. The reference points into
// this object and must not outlive it.
const std::string& imageError::lineStr()
{
    m_strLine = lineText(m_iLine);
    return m_strLine;
}

std::string imageError::causeStr() const
{
    return causeStr(m_eCause);
}

// Takes an int rather than the enum, so any number can be passed; one without a case gets the
// default text instead of an error.
std::string imageError::causeStr(int cause)
{
    switch (cause) {
    case UnKnown: return "unknown cause";
    case AlreadyCreated: return "instance already created";
    case BadParameter: return "bad parameter";
    case BadAlloc: return "operator new failed";
    case ImageNotCreated: return "image not created";
    case ImageNotSameDim: return "image not same dimension";
    case NotImplemented: return "not implemented";
    case IllegalBaseCall: return "illegal base call";
    case SelfReference: return "self reference";
    case ImageNotSameLayout: return "images not same layout";
    case BadCall: return "bad call";
    case BadTemplateType: return "bad template type";
    case NotAllocated: return "not allocated";
    case ImageNotAsRequested: return "image not as requested";
    case BadChannelLayout: return "image bad channel layout";
    case TiffOpen: return "tiff open failed";
    case TiffBadTags: return "bad tiff tags";
    case TiffRead: return "tiff read failed";
    case TiffWrite: return "tiff write failed";
    case TiffBadColorSpace: return "bad tiff colorspace";
    case BadColorSpace: return "bad colorspace";
    case BadRoi: return "bad roi";
    case RoiNotImplemented: return "not implemented for roi";
    case MaxCountExceeded: return "maximum count exceeded";
    case ImageTooBig: return "image too big";
    case ImageStatsNotCreated: return "image stats not created";
    case ImageIdExceed: return "too many images (id exceed)";
    case ImageBadSize: return "bad image size";
    case InternalError: return "internal error";
    case BadRoiStack: return "roi stack underflow";
    case BadKernelSize: return "bad kernel size";
    case ImageBorderTooBig: return "image border too big";
    case InstanceNotInitialized: return "instance not initialized";
    case BadChannelLayoutStack: return "channel layout stack underflow";
    case LastCause: return "internal error: last cause";
    // JpegError is 35 and so lands here; the code that throws it supplies its own message, and the
    // useful detail is in text().
    default: return "no error description available"; // 32, 35 and anything unknown
    }
}
