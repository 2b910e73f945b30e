#ifndef TAVELIN_DEFAULTS_H
#define TAVELIN_DEFAULTS_H

// Defaults that several parts of the application share.
namespace defaults {
// The longer side of the thumbnail a folder load makes and caches, in pixels.
inline constexpr unsigned int thumbnailSize = 128;
} // namespace defaults

#endif
