#ifndef LUMETRA_COPYDESCRIPTOR_H
#define LUMETRA_COPYDESCRIPTOR_H

#include "lmimagedescriptor.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace lumetra {

// Tells copies of one photograph from other pictures, whatever was done to the copy:
// scaled, recompressed, turned grey, brightened, mirrored, turned by 90/180/270
// degrees, cropped about its centre down to half of its area, cut to its largest
// centred square, or given a plain frame.
//
// Method: a perceptual DCT hash of the normalised luminance (the DCT-based hash of
// C. Zauner, "Implementation and Benchmarking of Perceptual Image Hash Functions",
// 2010), taken at several centred windows so that a crop meets the window of its
// original that it shows. Each window of the luminance is resampled to m_uGrid x
// m_uGrid (exact area averages) and transformed; the hash keeps the signs of the
// lowest coefficients (u + v < m_uFrequencies) but the mean. Signs of AC coefficients
// do not change under a gain and an offset of the luminance, so brightness, contrast
// and greyscale leave the hash alone; and a flip or a transposition of the picture
// only flips or permutes those signs (a DCT basis function of odd frequency is odd
// about the centre), so the eight flips and turns of a hash are computed from the
// bits alone. A plain frame (rows and columns of one level on opposite sides) is cut
// off before hashing.
//
// Two descriptors are compared by the share of differing bits between the whole
// picture of one and any window of the other, under the best of the eight flips and
// turns: a crop of a photograph matches the window of the original it shows. Burst
// shots a second apart differ by a small move of the frame, which no centred
// window undoes, so they stay apart.
//
// Qt-free; compute() reads the caller's pixels only during the call.
class copyDescriptor {
public:
    // 2: eleven windows of the 209 lowest frequencies (1: seven of 299).
    static constexpr unsigned int m_uVersion = 2;
    static constexpr unsigned int m_uGrid = 64;
    // The coefficients (u, v) with u + v < m_uFrequencies but the mean: the lowest
    // frequencies in every direction, the way a zigzag scan orders them.
    static constexpr unsigned int m_uFrequencies = 20;
    static constexpr unsigned int m_uBits = m_uFrequencies * (m_uFrequencies + 1) / 2 - 1;
    static constexpr unsigned int m_uWords = (m_uBits + 63) / 64;
    // Window 0 is the whole picture; then centred windows keeping 95 % to 50 % of the
    // area in steps of 5 %, and the largest centred square.
    static constexpr unsigned int m_uWindows = 11;
    static constexpr std::size_t m_uByteSize = std::size_t(m_uWindows) * m_uWords * 8;
    // The eight flips and turns: bit 0 mirrors left-right, bit 1 top-bottom, bit 2
    // transposes (applied last).
    static constexpr unsigned int m_uTransforms = 8;

    using hash = std::array<std::uint64_t, m_uWords>;

    // Distances are shares of differing bits, 0 (same) to 1.
    static constexpr float m_fMaxDistance = 1.0f;

    copyDescriptor() = default;

    bool valid() const { return m_bValid; }
    const hash& window(unsigned int i) const { return m_Windows[i]; }

    // Computes the descriptor of the described pixels (layouts as for the feature
    // vector; alpha is ignored). False for a null pointer, an unknown layout or a side
    // below 8; the descriptor is then invalid.
    bool compute(const imageDescriptor& pixels);

    // The distance between two descriptors; m_fMaxDistance when either is invalid.
    static float distance(const copyDescriptor& a, const copyDescriptor& b);

    // A query prepared for many comparisons: the eight flips and turns of each of its
    // windows, made once.
    class query {
    public:
        explicit query(const copyDescriptor& d);
        float distance(const copyDescriptor& other) const;
        // The flip or turn (numbered as below) under which the other is nearest.
        unsigned int transform(const copyDescriptor& other) const;

    private:
        bool m_bValid = false;
        std::array<std::array<hash, m_uWindows>, m_uTransforms> m_Variants{};
    };

    // The hash of the flipped or turned picture (t as above).
    static hash transformed(const hash& h, unsigned int t);

    // Storage: m_uByteSize bytes, the windows in order, each word little-endian.
    void toBytes(unsigned char* out) const;
    // Reads what toBytes wrote; the descriptor is valid afterwards.
    void fromBytes(const unsigned char* in);
    void clear() { *this = copyDescriptor(); }

    bool operator==(const copyDescriptor& o) const { return m_bValid == o.m_bValid && m_Windows == o.m_Windows; }

private:
    bool m_bValid = false;
    std::array<hash, m_uWindows> m_Windows{};
};

} // namespace lumetra

#endif
