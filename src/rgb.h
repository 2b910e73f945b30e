#ifndef TAVELIN_RGB_H
#define TAVELIN_RGB_H

// A colour of the image code: red, green and blue, in this order in memory.
template <typename T>
struct rgb {
    T red{};
    T green{};
    T blue{};

    bool operator==(const rgb&) const = default;
};

#endif
