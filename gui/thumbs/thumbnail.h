#ifndef TAVELIN_THUMBNAIL_H
#define TAVELIN_THUMBNAIL_H

#include "copydescriptor.h"
#include "lmimage.h"
#include "thumbs/flickrimgsearchresult.h"
#include "thumbs/yahooimgsearchv1result.h"

#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <cstdint>

class QDataStream;

// The application's record of one image: a file on disk or an internet result.
class thumbnail : public lumetra::controllerImage {
public:
    // Bits 0 and 1 belong to the engine record.
    static constexpr std::uint32_t m_SelectFlag = 0x4;
    static constexpr std::uint32_t m_SelectMask = ~m_SelectFlag;
    static constexpr std::uint32_t m_PreSelectFlag = 0x8;
    static constexpr std::uint32_t m_PreSelectMask = ~m_PreSelectFlag;
    static constexpr std::uint32_t m_PreDeSelectFlag = 0x10;
    static constexpr std::uint32_t m_PreDeSelectMask = ~m_PreDeSelectFlag;
    // Usable picture and, for files, found in the current scan; never read from a stream.
    static constexpr std::uint32_t m_ValidFlag = 0x20;
    static constexpr std::uint32_t m_ValidMask = ~m_ValidFlag;
    static constexpr std::uint32_t m_MovedOrDeletedFlag = 0x40;
    static constexpr std::uint32_t m_MovedOrDeletedMask = ~m_MovedOrDeletedFlag;
    // No decoder could read the file; the placeholder is shown.
    static constexpr std::uint32_t m_NotLoadedFlag = 0x80;
    static constexpr std::uint32_t m_NotLoadedMask = ~m_NotLoadedFlag;
    // Internet result; its Yahoo record is part of the stream.
    static constexpr std::uint32_t m_INetFlag = 0x100;
    static constexpr std::uint32_t m_INetMask = ~m_INetFlag;
    // The feature vector is missing or of another format and must be computed again.
    static constexpr std::uint32_t m_IsOutVersionedFlag = 0x200;
    static constexpr std::uint32_t m_IsOutVersionedMask = ~m_IsOutVersionedFlag;
    static constexpr std::uint32_t m_IsFromYahooFlag = 0x400;
    static constexpr std::uint32_t m_IsFromYahooMask = ~m_IsFromYahooFlag;

    // Version of the stream format this program writes. 5 adds the copy descriptor
    // after the feature vector.
    static constexpr std::int32_t m_Version = 5;
    // Quality of pictures encoded for the first time.
    static constexpr int m_JpegQuality = 30;

    thumbnail() = default;
    thumbnail(const thumbnail&) = default;
    thumbnail& operator=(const thumbnail&) = default;
    ~thumbnail() override = default;

    // Width and height of the engine record from m_Thumb (values below 8 are refused
    // by the engine, which keeps the old ones).
    void setBaseMembers();

    // The text of the name order: file name, Yahoo click address or Flickr photo page.
    QString nameToSort() const;

    // Reads one record. With decodePicture false the stored JPEG bytes are kept in
    // m_JpegData but not decoded, so that a caller can decode many in parallel with
    // decodeJpegData(); operator>> decodes at once.
    void read(QDataStream& stream, bool decodePicture);
    // Decodes m_JpegData into m_Thumb (null when the bytes do not decode) and sets the
    // engine record's size from it.
    void decodeJpegData();
    // Encodes m_Thumb at m_JpegQuality into m_JpegData unless bytes are already there;
    // the stream then writes these bytes.
    void encodeJpegData();

    yahooImgSearchV1Result m_YahooResult;
    flickrImgSearchResult m_FlickrResult;
    QImage m_Thumb;
    QImage m_FullImage;
    QFileInfo m_FileInfo;
    QByteArray m_JpegData;
    // Tells copies of the picture from other pictures; computed with the feature
    // vector from the same picture. Invalid in records read from older streams.
    lumetra::copyDescriptor m_CopyDescriptor;
};

QDataStream& operator<<(QDataStream& stream, const thumbnail& record);
QDataStream& operator>>(QDataStream& stream, thumbnail& record);

#endif
