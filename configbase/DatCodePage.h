#pragma once
// Stored names and texts in code page 1251, and numbers stored as text.
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <string>

namespace Dat {

// Decodes into the given text, reusing its storage.
void DecodeInto(QString& out, const uint8_t* bytes, size_t size);
// Decodes into size characters from dst on.
void DecodeTo(char16_t* dst, const uint8_t* bytes, size_t size);
// Encodes into the given buffer, reusing its storage: a character the code
// page lacks as its nearest one, as every file writer takes it
// (platform/CodePage). The text ends at a zero character. False when a
// character has no nearest one either: *missing (when given) is that
// character, and out is to be thrown away.
[[nodiscard]] bool EncodeInto(std::string& out, QStringView text, QString* missing = nullptr);
// The general float text with 15 significant digits.
QString FloatText(double v);
// A stored text read as a number: the whole text, blanks around it allowed.
bool TextToFloat(const uint8_t* text, size_t size, double& value);

} // namespace Dat
