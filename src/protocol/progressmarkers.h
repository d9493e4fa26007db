#pragma once

// The progress markers: the engine prints them on its standard output, each
// group of opening text, value and closing text whole in one line, and
// Taviro reads them to move its progress bar.
//
//   ffmpeg_release_duration=hh:mm:ss.ff=ffmpeg_release_duration   the source's duration
//   ffmpeg_release_time=<seconds>.<hundredths>=ffmpeg_release_time the output time so far
//   ffmpeg_release_reason=<text>=ffmpeg_release_reason             why the job failed
//   ffmpeg_release_restart=<text>=ffmpeg_release_restart           a resume could not join; why
//
// The reason comes at most once, just before the engine ends with a status
// other than 0: one line of text (FFmpeg's line that names the cause, or the
// engine's own), in UTF-8, holding no marker stem.

#include <string_view>

inline constexpr char kDurationOpen[] = "ffmpeg_release_duration=";
inline constexpr char kDurationClose[] = "=ffmpeg_release_duration";
inline constexpr char kTimeOpen[] = "ffmpeg_release_time=";
inline constexpr char kTimeClose[] = "=ffmpeg_release_time";
inline constexpr char kReasonOpen[] = "ffmpeg_release_reason=";
inline constexpr char kReasonClose[] = "=ffmpeg_release_reason";
// At most once, before any time marker: the kept part of a resumed job could
// not be joined, so the job is converted from its start.
inline constexpr char kRestartOpen[] = "ffmpeg_release_restart=";
inline constexpr char kRestartClose[] = "=ffmpeg_release_restart";

// What every marker text holds, and what it becomes in the log the engine
// relays on its standard error: no text of a source (a tag, a file name)
// can then pass for a marker, and a person still reads it.
inline constexpr char kMarkerStem[] = "ffmpeg_release_";
inline constexpr char kNeutralStem[] = "ffmpeg_release-";

namespace progressmarkers_detail {

constexpr bool HoldsStem(std::string_view text)
{
    return text.find(kMarkerStem) != std::string_view::npos;
}

// No part of the stem is both its beginning and its end: its occurrences
// never overlap, so replacing each by the neutral form leaves none behind.
constexpr bool StemHasNoBorder()
{
    const std::string_view stem = kMarkerStem;
    for (std::size_t n = 1; n < stem.size(); ++n) {
        if (stem.substr(0, n) == stem.substr(stem.size() - n))
            return false;
    }
    return true;
}

} // namespace progressmarkers_detail

static_assert(progressmarkers_detail::HoldsStem(kDurationOpen) && progressmarkers_detail::HoldsStem(kDurationClose)
                  && progressmarkers_detail::HoldsStem(kTimeOpen) && progressmarkers_detail::HoldsStem(kTimeClose)
                  && progressmarkers_detail::HoldsStem(kReasonOpen) && progressmarkers_detail::HoldsStem(kReasonClose)
                  && progressmarkers_detail::HoldsStem(kRestartOpen) && progressmarkers_detail::HoldsStem(kRestartClose),
              "the engine's log filter catches every marker text by its stem");
static_assert(progressmarkers_detail::StemHasNoBorder(), "marker stems never overlap");
static_assert(std::string_view(kNeutralStem).size() == std::string_view(kMarkerStem).size()
                  && !progressmarkers_detail::HoldsStem(kNeutralStem),
              "the neutral form is no stem");
