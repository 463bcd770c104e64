// A clip of 512 x 512 at 30 pictures a second, decoded to RGBA here, and by libavcodec in the same process
// to its own colours, which is less work.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdlib>
#include <memory>

#include "base/scalar.h"
#include "base/text.h"
#include "client/cinematics/cinematics.h"
#include "client_fixture/recorders.h"
#include "client_fixture/test_client.h"

namespace {

constexpr int PICTURES = 60;
constexpr int SIDE = 512;
constexpr size_t PICTURE_BYTES = size_t{4} * SIDE * SIDE;
// The two convert the codec's colours to RGB with their own rounding.
constexpr int LARGEST_COLOUR_DIFFERENCE = 3;

int clockTime = 0;

struct clip_t {
    TestClient client;
    std::string path;

    clip_t() : path{(client.GamePath() / "video/clip.roq").string()} {
        const std::string line = Str_Format("mkdir -p '%s/video' && ffmpeg -nostdin -v error -y -f lavfi "
                                            "-i testsrc2=size=%dx%d:rate=30:duration=%g -c:v roqvideo '%s'",
                                            client.GamePath().c_str(), SIDE, SIDE, PICTURES / 30.0, path.c_str());
        if (std::system(line.c_str()) != 0) std::abort();
    }
};

clip_t& Clip() {
    static clip_t clip;
    return clip;
}

// Every picture in turn, each as it is drawn.
std::vector<uint8_t> OurPictures() {
    cin_clock = [] { return clockTime; };
    std::vector<uint8_t> pictures;
    const int start = clockTime;
    const int handle = CIN_PlayCinematic("clip.roq", 0, 0, 640, 480, CIN_SILENT);
    CIN_RunCinematic(handle);
    for (int n = 0; n < PICTURES; ++n) {
        clockTime = start + Math_FloatToInt(std::ceil((n + 1) * 100.0 / 3));
        if (CIN_RunCinematic(handle) != CIN_STATUS_PLAY) break;
        CIN_DrawCinematic(handle);
        const std::vector<uint8_t> picture = Test_RawPicture();
        pictures.insert(pictures.end(), picture.begin(), picture.end());
    }
    CIN_CloseAllVideos();
    return pictures;
}

// The first advance reads the size, which starts the clock; then the clock stands so far ahead that the next
// advance decodes every picture.
void RoqDecoding(benchmark::State& state) {
    Clip();
    cin_clock = [] { return clockTime; };
    for (auto _ : state) {
        const int handle = CIN_PlayCinematic("clip.roq", 0, 0, 640, 480, CIN_SILENT);
        CIN_RunCinematic(handle);
        clockTime += 1000000;
        if (CIN_RunCinematic(handle) == CIN_STATUS_PLAY) std::abort();
        CIN_CloseAllVideos();
    }
    state.SetItemsProcessed(state.iterations() * PICTURES);
}
BENCHMARK(RoqDecoding)->Unit(benchmark::kMillisecond);

// The whole clip through libavformat and libavcodec on one thread, as our player reads it: from the file, each
// picture in turn, to the codec's own colours. With `pictures` each is converted to RGBA by libswscale as well, which
// is slow enough that the timed runs leave it out. False when anything fails.
bool DecodeWithLibavcodec(const std::string& path, std::vector<uint8_t>* pictures) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
    const std::unique_ptr<AVFormatContext*, decltype(&avformat_close_input)> closeFormat{&format, avformat_close_input};
    AVCodecContext* context = nullptr;
    const std::unique_ptr<AVCodecContext*, decltype(&avcodec_free_context)> freeContext{&context, avcodec_free_context};
    AVPacket* packet = av_packet_alloc();
    const std::unique_ptr<AVPacket*, decltype(&av_packet_free)> freePacket{&packet, av_packet_free};
    AVFrame* frame = av_frame_alloc();
    const std::unique_ptr<AVFrame*, decltype(&av_frame_free)> freeFrame{&frame, av_frame_free};
    if (!packet || !frame) return false;

    // The demuxer makes the video stream when it meets the first picture, so the decoder opens there, without a probe
    // that would decode pictures twice.
    int stream = -1;
    const auto open = [&] {
        const AVCodecParameters* const parameters = format->streams[packet->stream_index]->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_VIDEO) return true;
        const AVCodec* const codec = avcodec_find_decoder(parameters->codec_id);
        context = avcodec_alloc_context3(codec);
        if (!context || avcodec_parameters_to_context(context, parameters) < 0) return false;
        context->thread_count = 1;
        stream = packet->stream_index;
        return avcodec_open2(context, codec, nullptr) >= 0;
    };

    SwsContext* scaler = nullptr;
    std::vector<uint8_t> rgba(PICTURE_BYTES);
    int decoded = 0;
    const auto receive = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            ++decoded;
            if (!pictures) continue;
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, AVPixelFormat(frame->format), SIDE, SIDE,
                                          AV_PIX_FMT_RGBA, SWS_BICUBIC, nullptr, nullptr, nullptr);
            uint8_t* const planes[1] = {rgba.data()};
            const int strides[1] = {4 * SIDE};
            if (!scaler || frame->width != SIDE || frame->height != SIDE) return false;
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
            pictures->insert(pictures->end(), rgba.begin(), rgba.end());
        }
        return true;
    };

    bool good = true;
    while (good && av_read_frame(format, packet) >= 0) {
        if (stream < 0) good = open();
        if (good && packet->stream_index == stream) good = avcodec_send_packet(context, packet) >= 0 && receive();
        av_packet_unref(packet);
    }
    good = good && context && avcodec_send_packet(context, nullptr) >= 0 && receive();
    sws_freeContext(scaler);
    return good && decoded == PICTURES;
}

// Both decoders must give the same pictures before libavcodec's time counts.
void LibavcodecDecoding(benchmark::State& state) {
    Clip();
    av_log_set_level(AV_LOG_ERROR);
    const std::vector<uint8_t> ours = OurPictures();
    std::vector<uint8_t> theirs;
    if (!DecodeWithLibavcodec(Clip().path, &theirs) || ours.size() != PICTURES * PICTURE_BYTES ||
        theirs.size() != ours.size())
        return state.SkipWithError("a decoder failed");
    for (size_t i = 0; i < ours.size(); ++i) {
        if (std::abs(ours[i] - theirs[i]) > LARGEST_COLOUR_DIFFERENCE)
            return state.SkipWithError(Str_Format("the pictures differ at byte %zu", i).c_str());
    }

    for (auto _ : state) {
        if (!DecodeWithLibavcodec(Clip().path, nullptr)) std::abort();
    }
    state.SetItemsProcessed(state.iterations() * PICTURES);
}

BENCHMARK(LibavcodecDecoding)->Unit(benchmark::kMillisecond);

}  // namespace
