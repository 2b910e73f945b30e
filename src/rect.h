#ifndef TAVELIN_RECT_H
#define TAVELIN_RECT_H

// An axis-aligned rectangle of the image code: left column, top row, width, height.
template <typename T>
struct rect {
    T x{};
    T y{};
    T width{};
    T height{};

    bool operator==(const rect&) const = default;
};

#endif
