#ifndef TAVELIN_IMAGEERROR_H
#define TAVELIN_IMAGEERROR_H

#include <string>

// The exception of the raster and feature code. It is thrown by value and caught at
// the boundary of the decoders and of the feature computation, which report failure.
// The messages are for diagnostics only; callers react by the operation that failed.
class imageError {
public:
    enum eCause {
        UnKnown = 0,
        AlreadyCreated = 1,
        BadParameter = 2,
        BadAlloc = 3,
        ImageNotCreated = 4,
        ImageNotSameDim = 5,
        NotImplemented = 6,
        IllegalBaseCall = 7,
        SelfReference = 8,
        ImageNotSameLayout = 9,
        BadCall = 10,
        BadTemplateType = 11,
        NotAllocated = 12,
        ImageNotAsRequested = 13,
        BadChannelLayout = 14,
        TiffOpen = 15,
        TiffBadTags = 16,
        TiffRead = 17,
        TiffWrite = 18,
        TiffBadColorSpace = 19,
        BadColorSpace = 20,
        BadRoi = 21,
        RoiNotImplemented = 22,
        MaxCountExceeded = 23,
        ImageTooBig = 24,
        ImageStatsNotCreated = 25,
        ImageIdExceed = 26,
        ImageBadSize = 27,
        InternalError = 28,
        BadRoiStack = 29,
        BadKernelSize = 30,
        ImageBorderTooBig = 31,
        InstanceNotInitialized = 33,
        BadChannelLayoutStack = 34,
        JpegError = 35,
        LastCause = 36
    };

    explicit imageError(eCause cause);
    imageError(eCause cause, const char* file, int line, const std::string& text = std::string());

    eCause cause() const { return m_eCause; }
    const std::string& file() const { return m_strFile; }
    int line() const { return m_iLine; }
    const std::string& lineStr();
    const std::string& text() const { return m_strText; }

    std::string causeStr() const;
    static std::string causeStr(int cause);

private:
    eCause m_eCause;
    std::string m_strFile;
    int m_iLine;
    std::string m_strLine;
    std::string m_strText;
};

// Throws an imageError that records where it was raised.
#define THROW_IMAGE_ERROR(cause) throw imageError((cause), __FILE__, __LINE__)

#endif
