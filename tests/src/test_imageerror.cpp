/*
 * Checks the image error type from two sides: the static lookup that turns a cause number into
 * text, and instances that carry a cause with optional source location and free text.
 */
#include "imageerror.h"

#include <gtest/gtest.h>

TEST(ImageError, CauseMessages)
{
    // Causes 32, 35, 37 and -1 share the generic text, so gaps and numbers outside the known range
    // must get an answer too.
    const struct {
        int cause;
        const char* message;
    } cases[] = {
        {0, "unknown cause"},
        {1, "instance already created"},
        {2, "bad parameter"},
        {3, "operator new failed"},
        {4, "image not created"},
        {9, "images not same layout"},
        {14, "image bad channel layout"},
        {20, "bad colorspace"},
        {21, "bad roi"},
        {24, "image too big"},
        {26, "too many images (id exceed)"},
        {29, "roi stack underflow"},
        {31, "image border too big"},
        {32, "no error description available"},
        {33, "instance not initialized"},
        {34, "channel layout stack underflow"},
        {35, "no error description available"},
        {36, "internal error: last cause"},
        {37, "no error description available"},
        {-1, "no error description available"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(imageError::causeStr(c.cause), c.message) << c.cause;
}

TEST(ImageError, SourceLocation)
{
    // With a cause alone, line() gives -1 but lineStr() says "unknown" and not "-1".
    imageError bare(imageError::BadRoi);
    EXPECT_EQ(bare.cause(), imageError::BadRoi);
    EXPECT_EQ(bare.causeStr(), "bad roi");
    EXPECT_EQ(bare.file(), "unknown");
    EXPECT_EQ(bare.line(), -1);
    EXPECT_EQ(bare.lineStr(), "unknown");
    EXPECT_EQ(bare.text(), "");

    imageError located(imageError::BadAlloc, "imagev2.cpp", 120, "buffer");
    EXPECT_EQ(located.file(), "imagev2.cpp");
    EXPECT_EQ(located.lineStr(), "120");
    EXPECT_EQ(located.text(), "buffer");

    try {
        THROW_IMAGE_ERROR(imageError::JpegError);
    } catch (imageError& e) {
        EXPECT_EQ(e.cause(), imageError::JpegError);
        // The macro's file string may carry directories in front, so the test searches for the
        // name instead of comparing the whole string.
        EXPECT_NE(e.file().find("test_imageerror.cpp"), std::string::npos);
        EXPECT_GT(e.line(), 0);
    }
}
