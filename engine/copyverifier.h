#ifndef LUMETRA_COPYVERIFIER_H
#define LUMETRA_COPYVERIFIER_H

#include <cstdint>
#include <vector>

namespace lumetra {

// A grey picture: luminance 0-255, row-major, a byte a pixel (a 12-megapixel
// photograph takes 12 MB).
struct greyPlane {
    unsigned int w = 0, h = 0;
    std::vector<std::uint8_t> v;
    bool empty() const { return w == 0 || h == 0; }
    float at(unsigned int x, unsigned int y) const { return float(v[std::size_t(y) * w + x]); }
};

// Tells a copy of a capture from another capture of the same scene, given both
// pictures at a size where the capture's grain shows (a camera JPEG at full size).
//
// Method: image registration, then a comparison of the residual detail. The second
// picture is aligned inside the first (or the first inside the second: a framed
// copy) by a scale and a shift, after the flip or turn the copy descriptor found:
// an exhaustive search of scale and shift on a coarse level of a box pyramid, then
// a pattern search (Hooke and Jeeves, 1961) of the normalised cross-correlation down
// the pyramid, to a quarter of a pixel at the working size. A copy of a capture
// carries the capture's own fine structure: its sensor grain and the JPEG's fine
// texture, which no other shot of the scene shares. So once aligned, the detail
// layers (picture minus its 3x3 mean) of a copy correlate, and the correlation falls
// sharply when the alignment is moved by a pixel; another shot's detail layer shares
// only the scene's detail, which is smooth at that size and changes little with the
// move (the principle of sensor pattern noise matching, Lukas, Fridrich and Goljan,
// "Digital camera identification from sensor pattern noise", 2006, applied to the
// grain of one capture instead of the pattern of one camera).
//
// The decision is conservative: a pair is a copy only when the structure agrees
// closely and the detail peak is clear. A strongly recompressed copy that lost its
// grain is then taken for another shot: that only leaves a copy among the similar
// shots, whereas the other way round would offer a real photograph for deletion.
class copyVerifier {
public:
    struct result {
        bool aligned = false;   // a scale and shift were found where the structure agrees
        float structure = 0.0f; // correlation of the pictures after alignment (coarse levels)
        float detail = 0.0f;    // correlation of the detail layers at the alignment
        float detailMoved = 0.0f; // the same, the alignment moved by one pixel (mean of four moves)
        float scale = 0.0f;     // pixels of a per pixel of b
        float offsetX = 0.0f, offsetY = 0.0f; // where b's first pixel centre lies in a
        bool bInsideA = true;   // b shows a part of a (false: a part of b, a framed copy)
        bool onGrid = false;    // scale one and a whole-pixel shift
        bool copy = false;      // the decision
    };

    // Structure correlation at least this; the detail correlation at least
    // m_fMinDetailOnGrid where the pixel grids coincide (scale one, a whole-pixel shift:
    // a crop, a flip, grey, brighter), else m_fMinDetail, and m_fMinDetailRatio times
    // its value with the alignment moved by a pixel (a copy's fine detail is its own;
    // a scene's texture changes little with the move). Measured on camera photographs
    // (a grain of sigma 1.5 to 4 at the camera's pixels): copies on the grid 0.60 to
    // 0.99, other shots of one scene up to 0.21 on the grid and 0.48 off it (the scene's
    // own fine texture, resampled), a halved copy 0.26 and a quality-20 copy 0.10 (both
    // left to the similar shots).
    static constexpr float m_fMinStructure = 0.90f;
    static constexpr float m_fMinDetailOnGrid = 0.45f;
    static constexpr float m_fMinDetail = 0.70f;
    static constexpr float m_fMinDetailRatio = 2.5f;

    // transform: the flip or turn that makes b from a (copyDescriptor's numbering: bit
    // 0 mirrors left-right, bit 1 top-bottom, bit 2 transposes, applied last).
    static result verify(const greyPlane& a, const greyPlane& b, unsigned int transform);

    // The plane flipped or turned by transform (numbering as above).
    static greyPlane transformed(const greyPlane& p, unsigned int transform);

    // The variance of the Laplacian (Pech-Pacheco, Cristobal, Chamorro-Martinez and
    // Fernandez-Valdivia, "Diatom autofocusing in brightfield microscopy: a
    // comparative study", 2000): higher for a sharper picture of one scene.
    static double sharpness(const greyPlane& p);
};

} // namespace lumetra

#endif
