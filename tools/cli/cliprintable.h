#ifndef TAVELIN_CLIPRINTABLE_H
#define TAVELIN_CLIPRINTABLE_H

#include <QByteArray>
#include <QString>

// What tavelin-cli prints of a text that a server chose. Other tools read the output
// line by line, so such a text must never end a line or carry control characters: a
// ClickUrl holding "&#10;" would otherwise add a line of its own choosing.

// An address in its encoded form: every byte of its UTF-8 outside printable ASCII, the
// blank included, is percent-encoded (a newline becomes %0A, U+2028 %E2%80%A8).
QByteArray cliEncodedAddress(const QString& address);

// A message line: printable ASCII and the blank as they are, every other byte of its
// UTF-8 percent-encoded the same way.
QByteArray cliPrintableLine(const QString& text);

#endif
