#pragma once

// The hidden part file a job's output is written into before it takes the
// target's place, named ".<name>.<tag>.taviro-part<extension>" in the
// target's folder: hidden, the real extension last so the format stays
// recognisable, the tag telling two jobs' parts apart. The run, the batch
// and the exported jobs all name their part files by this one rule, so that
// each can be found again (a leftover of a crash) and none is longer than a
// file system allows, whatever the target's name.

#include <string>
#include <string_view>

inline constexpr std::string_view kPartMarker = ".taviro-part";
// The longest name part kept, in bytes; the whole part-file name then stays
// well within the 255 bytes file systems allow.
inline constexpr std::size_t kPartNameBytes = 120;
// A longer "extension" is no format's and stays part of the name.
inline constexpr std::size_t kPartExtensionBytes = 32;

// The part file's name for a target file name (UTF-8 bytes, no folder) and a
// tag of a few ASCII letters or digits. The name is shortened at a character
// boundary when it is long.
std::string PartFileName(std::string_view targetFileName, std::string_view tag);

// Whether a file name (no folder) is one of our part files.
bool IsPartFileName(std::string_view fileName);

// Whether a part file of this format (FFmpeg's name for it, or the
// extension) can be read and gone on from after a crash: its packets go to
// the file as they are made, and nothing it needs is written only at its
// end (as an MP4's index is).
bool CrashPartIsReadable(std::string_view format);
