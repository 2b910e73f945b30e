#ifndef TAVELIN_COLORLAYOUTEXTRACTORV5_H
#define TAVELIN_COLORLAYOUTEXTRACTORV5_H

#include "featuresv5.h"
#include "imagev5.h"
#include "rect.h"
#include "rgb.h"

// The orthonormal two-dimensional DCT-II of an 8x8 block (row-major in and out),
// computed separably with an even/odd butterfly in F. Stateless.
template <typename F>
class dct8x8 {
public:
    static void transform(const F* in, F* out);

    // cos(k*pi/16)/2; m_F4 is the DC factor.
    static const F m_F1, m_F2, m_F3, m_F4, m_F5, m_F6, m_F7;
    static const F m_D71, m_D35, m_D62, m_S71, m_S35, m_S62;

private:
    static void transform8(const F* in, unsigned int inStep, F* out, unsigned int outStep);
};

// The colour layout descriptor: the raster is cut into an 8x8 grid of cells, each cell
// is reduced to its mean colour, converted to Y, Cb and Cr, and each of the three 8x8
// planes is transformed with the DCT. This class holds the shared state, the grid, the
// path for transparent cells and the output; the byte class measures the cells.
template <typename P, typename C, typename F>
class colorLayoutExtractorV5 {
public:
    enum alpha_mode { IGNORE_ALPHA = 0, SKIP_ALPHA = 1, APPLY_ALPHA = 2 };

    colorLayoutExtractorV5() = default;
    colorLayoutExtractorV5(const colorLayoutExtractorV5&) = delete;
    colorLayoutExtractorV5& operator=(const colorLayoutExtractorV5&) = delete;

    unsigned int setNumYCoeffs(unsigned int n);
    unsigned int setNumCbCrCoeffs(unsigned int n);
    unsigned int numYCoeffs() const { return m_uNumYCoeffs; }
    unsigned int numCbCrCoeffs() const { return m_uNumCbCrCoeffs; }
    unsigned int featureLength() const { return m_uNumYCoeffs + 2 * m_uNumCbCrCoeffs; }

    void setBgColor(const rgb<C>& c) { m_BgColor = c; }
    const rgb<C>& bgColor() const { return m_BgColor; }
    void setAlphaMode(alpha_mode mode) { m_AlphaMode = mode; }
    alpha_mode alphaMode() const { return m_AlphaMode; }

    // Binds the raster (at least 8x8) and computes the cell grid for its size.
    void init(imageV5<P, C>& raster);
    bool initialized() const { return m_bInitialized; }

    // Fills the raw planes and their coefficients from the bound raster.
    virtual void extractRawData();
    // Runs extractRawData() and writes the 18 feature components to out[0..17].
    void extractLumetraFeature(F* out);

    const rect<unsigned int>& cell(unsigned int row, unsigned int column) const
    {
        return m_Rois[row * 8 + column];
    }
    const F* rawY() const { return m_RawY; }
    const F* rawCb() const { return m_RawCb; }
    const F* rawCr() const { return m_RawCr; }
    const F* coeffY() const { return m_CoeffY; }
    const F* coeffCb() const { return m_CoeffCb; }
    const F* coeffCr() const { return m_CoeffCr; }

    // The length of each of the 8 cells of an axis of n pixels (n >= 8).
    static void partition(unsigned int n, unsigned int* lengths);

protected:
    void extractSkipAlphaData();
    void transformPlanes();
    static void clampChroma(F& cb, F& cr);

    bool m_bInitialized = false;
    unsigned int m_uNumYCoeffs = 64;
    unsigned int m_uNumCbCrCoeffs = 64;
    unsigned int m_uLastWidth = 0;
    unsigned int m_uLastHeight = 0;
    imageV5<P, C>* m_pImage = nullptr;
    rgb<C> m_BgColor;
    alpha_mode m_AlphaMode = IGNORE_ALPHA;
    F m_RawY[64] = {}, m_RawCb[64] = {}, m_RawCr[64] = {};
    F m_CoeffY[64] = {}, m_CoeffCb[64] = {}, m_CoeffCr[64] = {};
    rect<unsigned int> m_Rois[64];

private:
    void computeGrid(unsigned int width, unsigned int height);
    unsigned int fillMissingCells(bool* present, bool forward);
};

// The colour layout extractor of the 8-bit raster: cell means through a byte mean
// extractor and the colour conversion through nine tables of i * coefficient.
template <typename F>
class byteColorLayoutExtractorV5 : public colorLayoutExtractorV5<unsigned int, unsigned char, F> {
    using base = colorLayoutExtractorV5<unsigned int, unsigned char, F>;

public:
    byteColorLayoutExtractorV5() = default;

    void setBgColor(const rgb<unsigned char>& c);
    void extractRawData() override;

    static F m_Y_red[256], m_Y_green[256], m_Y_blue[256];
    static F m_Cb_red[256], m_Cb_green[256], m_Cb_blue[256];
    static F m_Cr_red[256], m_Cr_green[256], m_Cr_blue[256];
    static const bool m_bTablesInitialized;

private:
    static bool initTables();

    byteMeanExtractorV5<F> m_MeanExtractor;
};

extern template class dct8x8<float>;
extern template class colorLayoutExtractorV5<unsigned int, unsigned char, float>;
extern template class byteColorLayoutExtractorV5<float>;

#endif
