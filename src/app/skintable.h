#pragma once

#include <QString>
#include <optional>

// The 18 skins of the Skin menu, by the menu entry's index (1 = top). The
// skin files lie in "skins/" beside the executable and hold Qt style sheets.
inline constexpr int kSkinCount = 18;
inline constexpr int kDefaultSkinIndex = 10; // "Silver.ssk"

// The file name of a skin index; any index outside 1..18 gives the default
// skin's file.
QString SkinFileName(int index);

// A skin file is a style sheet of a few kilobytes; anything much larger is not
// one and is refused rather than loaded.
inline constexpr qint64 kSkinMaxFileSize = 1024 * 1024;

// The style sheet in a skin file, or nothing when no file lies at the path.
// Throws TaviroError("Unable to read <path>") for a file that exists but
// cannot be read (a folder in its place, no permission, too large).
std::optional<QString> ReadSkinFile(const QString &path);

// A skin names its pictures relative to its own folder (url("Silver/check.png"));
// the style sheet needs them absolute. Resource paths (":/...") and absolute
// paths stay as they are.
QString ResolveSkinUrls(const QString &sheet, const QString &skinFolder);
