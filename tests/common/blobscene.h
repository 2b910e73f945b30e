#ifndef TAVELIN_TESTS_BLOBSCENE_H
#define TAVELIN_TESTS_BLOBSCENE_H

#include <QImage>

#include <cmath>
#include <random>
#include <vector>

// A photograph-like scene of soft coloured blobs over a gradient, the same for the
// same seed, seen through a box that starts at (left, top) in scene units: another
// shot of one scene is the same seed with the box moved. Copy tests edit it the ways
// people edit photos.
struct blobScene {
    int blobs = 100;
    double minRadius = 0.015;
    double radiusSpan = 0.08;

    QImage render(unsigned int seed, int w, int h, double left = 0.0, double top = 0.0) const
    {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        struct blob {
            double x, y, r, c[3];
        };
        std::vector<blob> all;
        for (int i = 0; i < blobs; ++i)
            all.push_back({u(random), u(random) * 0.75, minRadius + radiusSpan * u(random),
                           {255 * u(random), 255 * u(random), 255 * u(random)}});
        QImage picture(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double sx = left + (x + 0.5) / w, sy = top + (y + 0.5) / w;
                double c[3] = {60 + 80 * sx, 70 + 60 * sy, 90};
                for (const blob& b : all) {
                    const double a = std::exp(-((sx - b.x) * (sx - b.x) + (sy - b.y) * (sy - b.y)) / (b.r * b.r));
                    for (int k = 0; k < 3; ++k)
                        c[k] += a * (b.c[k] - c[k]);
                }
                picture.setPixel(x, y, qRgb(int(c[0]), int(c[1]), int(c[2])));
            }
        return picture;
    }
};

#endif
