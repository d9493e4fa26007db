#pragma once

#include "enginecommand.h"

#include <string>
#include <string_view>
#include <vector>

// Changing the container only: "-vcodec copy -acodec copy" into MP4, MOV or
// Matroska copies the streams as they are, and FFmpeg then merely rewraps
// the packets. What the target cannot hold is decided here, stream by
// stream, from the source's stream list (ffprobe's):
//   - the picture (the first video stream that is not a cover) is copied,
//     or the job is refused with the reason: converting the picture is what
//     the other profiles are for, and a copy profile never re-encodes it.
//     A picture stored turned (a phone's) is refused for Matroska, whose
//     writer in FFmpeg drops the turn: the copy would show it on its side;
//   - every sound track is copied when the container takes its codec, else
//     that track alone is converted to the container's usual AAC;
//   - subtitles are kept: copied when the container takes them, text ones
//     converted to its text kind (mov_text in MP4 and MOV, SubRip in
//     Matroska), picture subtitles MP4 and MOV cannot hold are left out;
//   - data streams, attachments and covers are left out.

struct SourceStream {
    int index = 0;
    std::string type;      // "video", "audio", "subtitle", "data", "attachment"
    std::string codec;     // FFmpeg's codec name
    bool cover = false;    // an attached picture
    int rotation = 0;      // degrees a player turns the picture by
};

// ffprobe's "-of compact=p=0" lines:
// index=0|codec_name=h264|codec_type=video|disposition:attached_pic=0|rotation=-90
// A stream listed twice (under a program, then on its own) is one stream.
std::vector<SourceStream> ParseStreamList(std::string_view text);

struct StreamCopyPlan {
    ArgumentList outputOptions;   // the -map and -c:<stream> arguments
    std::string refusal;          // non-empty: the job cannot be done by copying
    std::vector<std::string> notes; // one line per stream converted or left out, for the log
};

// True for the containers that have a plan of their own; the others get
// FFmpeg's plain stream copy.
bool PlansStreamCopy(const std::string &format);

// The plan for one source into format ("mp4", "mov", "matroska" and their
// aliases "m4v", "ipod", "mkv").
StreamCopyPlan PlanStreamCopy(const std::string &format, const std::vector<SourceStream> &streams);

#ifndef _WIN32
// The source's streams as ffprobe lists them (ffprobe beside ffmpeg); false
// with the reason in error when ffprobe is missing, fails or takes too long.
bool ProbeSourceStreams(const std::string &ffmpeg, const std::string &source, std::vector<SourceStream> *streams,
                        std::string *error);
#endif
