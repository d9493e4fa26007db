// taviro-probe: reads requests on its input and writes one answer for each on
// its output (see protocol/probeanswer.h), until its input ends. Each file is
// opened as a local file only; nothing it holds can make the reader open
// another protocol or start anything.
#include "protocol/probeanswer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

constexpr int kThumbnailWidth = 160;

std::string ErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The library's functions take the address of a pointer and set it to null. Here that is the
// operator's own parameter, and unique_ptr does not call its deleter for a null pointer.
struct CloseInput {
    void operator()(AVFormatContext *context) const { avformat_close_input(&context); }
};
struct FreeCodec {
    void operator()(AVCodecContext *context) const { avcodec_free_context(&context); }
};
struct FreeFrame {
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};
struct FreePacket {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};
using Input = std::unique_ptr<AVFormatContext, CloseInput>;
using Codec = std::unique_ptr<AVCodecContext, FreeCodec>;
using Frame = std::unique_ptr<AVFrame, FreeFrame>;
using Packet = std::unique_ptr<AVPacket, FreePacket>;

// The turn a player applies, clockwise in degrees: 0, 90, 180 or 270.
int Rotation(const AVStream *stream)
{
    // Newer libraries keep the display matrix with the codec parameters, older ones with the
    // stream. Either way it must hold nine 32-bit numbers, because av_display_rotation_get reads
    // them without knowing the size.
    const uint8_t *matrix = nullptr;
#if LIBAVCODEC_VERSION_INT >= AV_VERSION_INT(60, 29, 100)
    const AVPacketSideData *side = av_packet_side_data_get(
        stream->codecpar->coded_side_data, stream->codecpar->nb_coded_side_data, AV_PKT_DATA_DISPLAYMATRIX);
    if (side && side->size >= 9 * sizeof(int32_t))
        matrix = side->data;
#else
    size_t size = 0;
    matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (size < 9 * sizeof(int32_t))
        matrix = nullptr;
#endif
    double degrees = 0;
    if (matrix) {
        // The library reports the turn counterclockwise, hence the minus. The "rotate" tag is read
        // only when there is no matrix, and is taken as clockwise already.
        degrees = -av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    } else if (const AVDictionaryEntry *tag = av_dict_get(stream->metadata, "rotate", nullptr, 0)) {
        degrees = std::atof(tag->value);
    }
    // A degenerate matrix gives NaN, and the tag's text may parse as NaN or infinity; lround has
    // no defined result for those.
    if (!std::isfinite(degrees))
        return 0;
    // Rounds to the nearest quarter turn, then lifts a negative remainder into range: -90 gives
    // -1, then 3, hence 270. 44 degrees rounds to 0, 46 to 90.
    const long quarters = std::lround(degrees / 90.0) % 4;
    return static_cast<int>((quarters + 4) % 4) * 90;
}

// The first moving picture; cover art is a picture stream of one frame.
int PictureStream(const AVFormatContext *input)
{
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *stream = input->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO
            && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return static_cast<int>(i);
    }
    return -1;
}

// Unknown and negative times both become -1, which Describe treats as "no duration". Otherwise the
// value is rescaled with rounding to the nearest: 135000 ticks of 1/90000 second give 1500.
int64_t Milliseconds(int64_t value, AVRational unit)
{
    if (value == AV_NOPTS_VALUE || value < 0)
        return -1;
    return av_rescale_q_rnd(value, unit, AVRational{1, 1000},
                            static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX));
}

// The size comes from the first picture that is not a cover, as a player shows it: 1920x1080
// stored with a quarter turn is reported as 1080x1920. A sound file with cover art therefore
// counts as having no video.
void Describe(const AVFormatContext *input, ProbeAnswer *answer)
{
    int64_t longestStream = -1;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream *stream = input->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_AUDIO) {
            answer->hasAudio = true;
        } else if (type == AVMEDIA_TYPE_VIDEO) {
            if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC)
                continue;
            if (!answer->hasVideo) {
                answer->hasVideo = true;
                answer->width = std::max(0, stream->codecpar->width);
                answer->height = std::max(0, stream->codecpar->height);
                if (Rotation(stream) % 180 == 90)
                    std::swap(answer->width, answer->height);
            }
        } else {
            continue;
        }
        // Only sound and moving pictures get here, so a long subtitle or data stream cannot
        // stretch the fallback duration.
        longestStream = std::max(longestStream, Milliseconds(stream->duration, stream->time_base));
    }
    if (!answer->hasAudio && !answer->hasVideo) {
        answer->error = "no audio or video stream";
        return;
    }
    answer->ok = true;
    // The container's own duration is preferred. Without it the longest stream's is used, which is
    // -1 if no stream knows its length either.
    answer->durationMs = Milliseconds(input->duration, AV_TIME_BASE_Q);
    if (answer->durationMs < 0)
        answer->durationMs = longestStream;
}

// The frame shown at a moment: the first one at or after it, else the last.
Frame FrameAt(AVFormatContext *input, int index, int64_t atMs, std::string *error)
{
    AVStream *stream = input->streams[index];
    const AVCodec *decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) {
        *error = "no decoder for the picture";
        return nullptr;
    }
    Codec codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0
        || avcodec_open2(codec.get(), decoder, nullptr) < 0) {
        *error = "the picture cannot be decoded";
        return nullptr;
    }
    // The target is in microseconds on the file's own clock, which need not start at zero: 6000 ms
    // into a file starting at 1.4 s is 7400000.
    int64_t target = atMs * 1000;
    if (input->start_time != AV_NOPTS_VALUE)
        target += input->start_time;
    if (atMs > 0) // a failed seek reads from the start
        avformat_seek_file(input, -1, INT64_MIN, target, target, 0);
    // Packets of the other streams are to be skipped by the demuxer. This changes the shared
    // context, so anything that needs those streams must have read them before.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        input->streams[i]->discard = static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    Packet packet(av_packet_alloc());
    Frame frame(av_frame_alloc()), last;
    if (!packet || !frame)
        return nullptr;
    bool draining = false;
    while (true) {
        if (!draining) {
            const int read = av_read_frame(input, packet.get());
            // The end of the file and a read error are handled alike: the null packet makes the
            // decoder give out the frames it still holds, and nothing more is read.
            if (read < 0) {
                draining = true;
                avcodec_send_packet(codec.get(), nullptr);
            } else {
                if (packet->stream_index == index)
                    avcodec_send_packet(codec.get(), packet.get());
                av_packet_unref(packet.get());
            }
        }
        // Takes every frame that is ready before another packet is sent, since one packet may
        // yield none or several and a full decoder refuses input.
        while (true) {
            const int got = avcodec_receive_frame(codec.get(), frame.get());
            if (got == AVERROR(EAGAIN))
                break;
            if (got < 0) { // drained, or broken beyond repair
                if (!last)
                    *error = "no picture could be decoded";
                return last;
            }
            const int64_t at = frame->best_effort_timestamp;
            // A frame without a timestamp cannot be compared with the target, so it is accepted at
            // once rather than decoding to the end in search of a better one.
            const bool reached = at == AV_NOPTS_VALUE
                                 || av_rescale_q(at, stream->time_base, AV_TIME_BASE_Q) >= target;
            // Each frame is kept as the fallback for a target past the end. Moving it empties
            // frame, so a new one is allocated below before the decoder is asked again.
            last = std::move(frame);
            if (reached)
                return last;
            frame.reset(av_frame_alloc());
            if (!frame)
                return last;
        }
    }
}

// The picture turned upright, 160 pixels wide with an even height, as RGB.
bool Shrink(const AVFrame &frame, int rotation, std::vector<uint8_t> *rgb, int *width, int *height)
{
    if (frame.width <= 0 || frame.height <= 0)
        return false;
    // A quarter turn swaps the sides before the height is worked out. A stored 1920x1080 frame
    // gives 160x90 upright, but 160x284 when turned: 160 * 1920 / 1080 is 284.4, halved and
    // rounded to 142, then doubled.
    const bool quarter = rotation % 180 == 90;
    const double shownWidth = quarter ? frame.height : frame.width;
    const double shownHeight = quarter ? frame.width : frame.height;
    *width = kThumbnailWidth;
    *height = std::max(2, static_cast<int>(std::lround(kThumbnailWidth * shownHeight / shownWidth / 2)) * 2);
    // Bounds the memory for extremely tall pictures: a thumbnail higher than 2560 rows is not
    // made.
    if (*height > 16 * kThumbnailWidth)
        return false;
    // Scaled as stored, turned afterwards.
    const int scaledWidth = quarter ? *height : *width;
    const int scaledHeight = quarter ? *width : *height;
    SwsContext *scaler = sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                        scaledWidth, scaledHeight, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr,
                                        nullptr, nullptr);
    if (!scaler)
        return false;
    std::vector<uint8_t> scaled(static_cast<size_t>(scaledWidth) * scaledHeight * 3);
    uint8_t *planes[4] = {scaled.data(), nullptr, nullptr, nullptr};
    // The rows are packed without padding, which the index arithmetic of the copy below relies on.
    int strides[4] = {scaledWidth * 3, 0, 0, 0};
    const int rows = sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    sws_freeContext(scaler);
    if (rows != scaledHeight)
        return false;
    rgb->assign(static_cast<size_t>(*width) * *height * 3, 0);
    for (int y = 0; y < scaledHeight; ++y) {
        for (int x = 0; x < scaledWidth; ++x) {
            // (x, y) is the place in the scaled picture, (tx, ty) the place in the upright one.
            // For a turn of 90 with a scaled size of 284x160, the stored top left (0, 0) goes to
            // (159, 0), the top right; for 270 it goes to (0, 283), the bottom left.
            int tx = x, ty = y;
            switch (rotation) {
            case 90: tx = scaledHeight - 1 - y; ty = x; break;
            case 180: tx = scaledWidth - 1 - x; ty = scaledHeight - 1 - y; break;
            case 270: tx = y; ty = scaledWidth - 1 - x; break;
            default: break;
            }
            std::memcpy(&(*rgb)[(static_cast<size_t>(ty) * *width + tx) * 3],
                        &scaled[(static_cast<size_t>(y) * scaledWidth + x) * 3], 3);
        }
    }
    return true;
}

// Encodes one picture in memory. The null frame sent after it tells the encoder that no more will
// come, so the single packet can be fetched right away.
bool EncodePng(const std::vector<uint8_t> &rgb, int width, int height, std::string *png)
{
    const AVCodec *encoder = avcodec_find_encoder(AV_CODEC_ID_PNG);
    if (!encoder)
        return false;
    Codec codec(avcodec_alloc_context3(encoder));
    Frame frame(av_frame_alloc());
    Packet packet(av_packet_alloc());
    if (!codec || !frame || !packet)
        return false;
    codec->width = width;
    codec->height = height;
    codec->pix_fmt = AV_PIX_FMT_RGB24;
    // A still picture has no frame rate, but the encoder wants a valid time base before it opens;
    // the value does not affect the pixels.
    codec->time_base = AVRational{1, 25};
    if (avcodec_open2(codec.get(), encoder, nullptr) < 0)
        return false;
    frame->width = width;
    frame->height = height;
    frame->format = AV_PIX_FMT_RGB24;
    // The frame only borrows the caller's pixels: it has no buffer reference of its own, so
    // freeing it leaves rgb alone. The const_cast is needed because the field is not const; the
    // encoder just reads.
    frame->data[0] = const_cast<uint8_t *>(rgb.data());
    frame->linesize[0] = width * 3;
    if (avcodec_send_frame(codec.get(), frame.get()) < 0 || avcodec_send_frame(codec.get(), nullptr) < 0
        || avcodec_receive_packet(codec.get(), packet.get()) < 0)
        return false;
    png->assign(reinterpret_cast<const char *>(packet->data), static_cast<size_t>(packet->size));
    return true;
}

// A write may take only part of the data, above all on a pipe, so it goes on from where the last
// one stopped. A signal in between is no failure; a write of zero bytes is, or the loop could
// spin.
bool WriteAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Written beside its name and renamed once whole, so that a reader killed
// meanwhile leaves no broken picture under the name.
bool WriteFileAtomically(const std::string &file, const std::string &bytes)
{
    const std::string part = file + ".part";
    // The part file lies in the same folder, since rename replaces a name in one step only within
    // a file system. O_TRUNC clears what a killed reader left behind, and O_NOFOLLOW refuses a
    // symbolic link in its place.
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, bytes.data(), bytes.size());
    // close comes first in the condition so that the descriptor is released even after a failed
    // write. Its result counts too, as some file systems report a write error only then; the
    // rename happens only if all went well.
    if (::close(fd) != 0 || !written || ::rename(part.c_str(), file.c_str()) != 0) {
        ::unlink(part.c_str());
        return false;
    }
    return true;
}

bool MakeThumbnail(AVFormatContext *input, int64_t durationMs, const std::string &file)
{
    const int index = PictureStream(input);
    if (index < 0)
        return false;
    std::string error;
    // Takes the frame a tenth of the way in, 9 s into a film of 90 s. An unknown duration of -1
    // becomes 0 and gives the first frame. The reason for a failure stays here; the caller only
    // learns that there is no thumbnail.
    const Frame frame = FrameAt(input, index, std::max<int64_t>(0, durationMs) / 10, &error);
    std::vector<uint8_t> rgb;
    int width = 0, height = 0;
    std::string png;
    return frame && Shrink(*frame, Rotation(input->streams[index]), &rgb, &width, &height)
           && EncodePng(rgb, width, height, &png) && WriteFileAtomically(file, png);
}

// For the tests of the program's side: a reader that hangs or dies on a
// file of the named file name, as a broken demuxer would.
void ActOutForTests(const std::string &path)
{
    // Without a slash find_last_of gives npos, and npos + 1 wraps round to 0, so the whole path is
    // the name.
    const std::string name = path.substr(path.find_last_of('/') + 1);
    const char *hang = std::getenv("TAVIRO_PROBE_TEST_HANG_ON");
    if (hang && *hang && name == hang) {
        while (true)
            ::pause();
    }
    const char *crash = std::getenv("TAVIRO_PROBE_TEST_CRASH_ON");
    if (crash && *crash && name == crash)
        std::abort();
}

ProbeAnswer Answer(const ProbeRequest &request)
{
    ProbeAnswer answer;
    ActOutForTests(request.path);
    // A FIFO or a device would keep the reader waiting, a folder is no media.
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (::stat(request.path.c_str(), &status) != 0) {
        answer.error = errno == ENOENT ? "the file does not exist" : std::strerror(errno);
        return answer;
    }
    if (!S_ISREG(status.st_mode)) {
        answer.error = "not a regular file";
        return answer;
    }
    AVDictionary *options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext *opened = nullptr;
    // The explicit prefix keeps a name with a colon, such as "http:clip.mp4", from being read as a
    // protocol.
    const std::string url = "file:" + request.path;
    const int code = avformat_open_input(&opened, url.c_str(), nullptr, &options);
    // The open leaves the options it did not use in the dictionary, so it is freed before the
    // result is looked at, on success and failure alike.
    av_dict_free(&options);
    if (code < 0) {
        answer.error = ErrorText(code);
        return answer;
    }
    // Ownership starts only here, because a failed avformat_open_input has already freed its
    // context.
    const Input input(opened);
    if (const int found = avformat_find_stream_info(input.get(), nullptr); found < 0) {
        answer.error = ErrorText(found);
        return answer;
    }
    // The description is finished before the thumbnail is tried, since that seeks in the context
    // and discards streams. A failed thumbnail leaves the description as it is.
    Describe(input.get(), &answer);
    if (answer.ok && answer.hasVideo && request.thumbnail)
        answer.thumbnailMade = MakeThumbnail(input.get(), answer.durationMs, request.thumbnailFile);
    return answer;
}

} // namespace

// Answers one request at a time, in the order they came in. The exit code is 0 at the end of the
// input, 1 when reading or writing fails and 2 for a broken request.
int main()
{
#ifdef __linux__
    // Never outlives the program that asks, whatever way that ends.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    // Writing to a pipe nobody reads then fails with an error that WriteAll returns, instead of
    // ending the process by signal.
    std::signal(SIGPIPE, SIG_IGN);
    av_log_set_level(AV_LOG_QUIET);
    // Holds the bytes read but not yet taken, which may be part of a request or several. The loop
    // reads again only when they hold no complete one; otherwise it could block while an answer is
    // still owed.
    std::string buffer;
    std::vector<char> chunk(64 * 1024);
    while (true) {
        ProbeRequest request;
        size_t used = 0;
        switch (TakeProbeRequest(buffer, &request, &used)) {
        case ProbeFrame::Taken: {
            buffer.erase(0, used);
            const std::string answer = WriteProbeAnswer(Answer(request));
            if (!WriteAll(STDOUT_FILENO, answer.data(), answer.size()))
                return 1;
            break;
        }
        case ProbeFrame::Broken:
            std::fputs("taviro-probe: a request that cannot be read\n", stderr);
            return 2;
        case ProbeFrame::Incomplete: {
            const ssize_t got = ::read(STDIN_FILENO, chunk.data(), chunk.size());
            if (got == 0)
                return 0; // the program is done
            // An interrupted read is no error: nothing is appended and the loop simply comes round
            // again.
            if (got < 0 && errno != EINTR)
                return 1;
            if (got > 0)
                buffer.append(chunk.data(), static_cast<size_t>(got));
            break;
        }
        }
    }
}
