#ifndef TAVELIN_THUMBNAIL_H
#define TAVELIN_THUMBNAIL_H

#include "copydescriptor.h"
#include "lmimage.h"
#include "lmrefptr.h"
#include "thumbs/flickrimgsearchresult.h"
#include "thumbs/yahooimgsearchv1result.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

class largePictureCache;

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
    // after the feature vector, 6 the date taken and the rating after it.
    static constexpr std::int32_t m_Version = 6;
    // Quality of pictures encoded for the first time.
    static constexpr int m_JpegQuality = 30;
    // The longer side of the small copy every record keeps for the overview. At
    // 20,000 images a 1600x1000 map draws each in about 11 pixels (22 at a device
    // pixel ratio of 2); pictures drawn larger come from largePicture().
    static constexpr int m_SmallSide = 64;

    thumbnail() = default;
    thumbnail(const thumbnail&) = default;
    thumbnail& operator=(const thumbnail&) = default;
    ~thumbnail() override = default;

    // Width and height of the engine record from thumbSize() (values below 8 are
    // refused by the engine, which keeps the old ones).
    void setBaseMembers();
    // The size of the full thumbnail picture, whether it is held or not.
    QSize thumbSize() const { return m_Thumb.isNull() ? m_ThumbSize : m_Thumb.size(); }

    // What a record keeps for the life of the canvas: the small copy, and the stored
    // bytes from which largePicture() decodes the full picture again (encoded here
    // if there are none). Drops m_Thumb unless it cannot be encoded. Run after the
    // feature vector was computed. Nothing happens without m_Thumb.
    void keepSmall();
    // Drops m_Thumb and keeps its size; the bytes stay.
    void dropThumb();
    // Drops every picture and the bytes (the sizes stay): for callers that need the
    // vectors alone.
    void dropPictures();
    // The small copy and the full size from the stored bytes, decoded at the smallest
    // JPEG scale that gives the small copy (a warm load). Bytes that do not decode
    // are dropped; the record is then without picture.
    void decodeSmall();
    // The full size from the stored bytes' header alone, without decoding.
    void readSize();

    // The full thumbnail picture, for everything that needs more than the small copy
    // (the canvas zoomed in, the full view, dragging): m_Thumb while it is held, else
    // from cache, else decoded from the stored bytes now and kept there. Null for a
    // record without picture. Thread-safe.
    QImage largePicture(largePictureCache& cache) const;
    // The full picture decoded from the stored bytes at the smallest JPEG scale that
    // still covers atLeast on both sides (the full one for an empty size), or m_Thumb
    // while it is held. Nothing is cached. Thread-safe.
    QImage decodeLarge(const QSize& atLeast = QSize()) const;
    // The key of this record's picture in the large-picture cache: the small copy's
    // cache key, shared by copies of the record and never reused for another
    // picture. 0 for a record without small copy.
    qint64 pictureKey() const { return m_Small.cacheKey(); }

    // Stored bytes decoded as decodeLarge() decodes them (any thread).
    static QImage decodeBytes(const QByteArray& bytes, const QSize& atLeast = QSize());

    // The size of the small copy of a picture of thumbSize: fitted into m_SmallSide
    // on the longer side, never enlarged, at least 1 pixel on each side.
    static QSize smallSize(const QSize& thumbSize);
    // The small copy of a picture (area averages).
    static QImage makeSmall(const QImage& picture);

    // The text of the name order: file name, Yahoo click address or Flickr photo page.
    QString nameToSort() const;

    // Reads one record. With decodePicture false the stored JPEG bytes are kept in
    // m_JpegData but not decoded, so that a caller can decode many in parallel with
    // decodeJpegData(); operator>> decodes at once.
    void read(QDataStream& stream, bool decodePicture);
    // Decodes m_JpegData into m_Thumb and sets the engine record's size from it.
    // Bytes that do not decode give a null picture and are dropped, so that the
    // record is written again as one without picture.
    void decodeJpegData();
    // Encodes m_Thumb at m_JpegQuality into m_JpegData unless bytes are already there;
    // the stream then writes these bytes.
    void encodeJpegData();

    yahooImgSearchV1Result m_YahooResult;
    flickrImgSearchResult m_FlickrResult;
    // The full thumbnail picture (up to 500x375 for a photograph): held while the
    // record is loaded, then dropped by keepSmall(). Records without stored bytes
    // (internet results, the placeholder) keep it.
    QImage m_Thumb;
    // The small copy that the overview draws (see m_SmallSide).
    QImage m_Small;
    // The size of m_Thumb, kept when the picture is dropped.
    QSize m_ThumbSize;
    QFileInfo m_FileInfo;
    QByteArray m_JpegData;
    // Tells copies of the picture from other pictures; computed with the feature
    // vector from the same picture. Invalid in records read from older streams.
    lumetra::copyDescriptor m_CopyDescriptor;
    // What the file's metadata says: when the picture was taken (invalid when it does
    // not say), and its rating (0 to 5 stars, -1 rejected; photoRating). m_bFactsRead
    // is false for a record read from an older stream, whose file must be asked.
    QDateTime m_Taken;
    int m_iRating = 0;
    bool m_bFactsRead = false;
    // The date the date list sorts by and shows: the date taken, else the file's time.
    QDateTime dateToSort() const { return m_Taken.isValid() ? m_Taken : m_FileInfo.lastModified(); }
};

QDataStream& operator<<(QDataStream& stream, const thumbnail& record);
QDataStream& operator>>(QDataStream& stream, thumbnail& record);

// The application's record behind an entry of the canvas's lists, which hold only
// thumbnails.
inline thumbnail* asRecord(const lumetra::refPtr<lumetra::controllerImage>& p)
{
    return static_cast<thumbnail*>(p.get());
}

#endif
