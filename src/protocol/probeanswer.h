#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The talk between the program and its media reader (tools/probe): the
// program writes requests to the reader's input, one at a time, and the
// reader writes one answer for each to its output.
//
// A request: "<kind> <path bytes> <thumbnail bytes>\n", then the path and the
// thumbnail's file name as they are (any bytes but NUL; newlines allowed).
// Kind 'I' asks what is in the file, 'T' asks that too and for a thumbnail
// written to the named file.
// An answer: "<body bytes>\n", then a body of "<key> <value>\n" lines; the
// reader writes no newline inside a value. Unknown keys are skipped.

inline constexpr char kProbeHelperFileName[] = "taviro-probe";

struct ProbeRequest {
    bool thumbnail = false;
    std::string path;
    std::string thumbnailFile; // only with a thumbnail
    bool operator==(const ProbeRequest &) const = default;
};

struct ProbeAnswer {
    bool ok = false;            // false: error says why
    int64_t durationMs = -1;    // -1: no length stated
    int width = 0;              // the picture as shown
    int height = 0;
    bool hasVideo = false;      // cover art does not count
    bool hasAudio = false;
    bool thumbnailMade = false; // written to the file named in the request
    std::string error;
    bool operator==(const ProbeAnswer &) const = default;
};

// The largest path or file name, and the largest answer body, either side
// accepts; anything longer marks a broken peer.
inline constexpr size_t kProbeMaxField = 64 * 1024;

enum class ProbeFrame { Incomplete, Taken, Broken };

std::string WriteProbeRequest(const ProbeRequest &request);
// Takes the first whole request off the front of data: Taken with *used
// bytes, Incomplete when more bytes are needed, Broken when data cannot
// start a request.
ProbeFrame TakeProbeRequest(std::string_view data, ProbeRequest *request, size_t *used);

// Newlines and other control characters in the error become spaces.
std::string WriteProbeAnswer(const ProbeAnswer &answer);
ProbeFrame TakeProbeAnswer(std::string_view data, ProbeAnswer *answer, size_t *used);
