/*
 * Finds the codec for a sound file and hands the work to it. Loading and opening share one search,
 * first by the name's extension and then through the other codecs, while a stream remembers its
 * codec and is read without a search. S_RegisterCodecs has to run first: until then the list is
 * empty and both fail.
 */
#include "sound/codec.h"

#include <string>

#include "base/path.h"
#include "base/print.h"
#include "base/text.h"

namespace {

constexpr const soundCodec_t* ALL_CODECS[] = {&WAV_CODEC};

std::span<const soundCodec_t* const> codecs;

const soundCodec_t* FindCodec(const char* extension) {
    for (const soundCodec_t* codec : codecs) {
        if (Str_EqualNoCase(codec->extension, extension)) return codec;
    }
    return nullptr;
}

// `operation` is the codecs' load or open.
template <class Result>
Result S_CodecDispatch(const char* name, const char* verb, Result (*soundCodec_t::*operation)(const char*)) {
    std::string base{std::string_view{name}.substr(0, MAX_GAME_PATH - 1)};
    const soundCodec_t* named = FindCodec(Path_Extension(base.c_str()));
    if (named) {
        if (Result result = (named->*operation)(base.c_str())) return result;
        // Only an extension that belongs to a codec is cut off: step.wav becomes step, but
        // step.xyz stays and is tried as step.xyz.wav.
        base.resize(Path_RemoveExtension(base).size());
    }

    for (const soundCodec_t* codec : codecs) {
        // Already tried under the full name.
        if (codec == named) continue;
        const std::string other = base + '.' + codec->extension;
        if (Result result = (codec->*operation)(other.c_str())) {
            if (named) Com_DevPrintf("^3WARNING: %s not present, using %s instead\n", name, other.c_str());
            return result;
        }
    }
    Com_DevPrintf("^3WARNING: Failed to %s sound %s!\n", verb, name);
    return std::nullopt;
}

}  // namespace

bool S_IsSupportedFormat(const soundFormat_t& format) {
    constexpr int HIGHEST_RATE = 768000;
    return format.rate > 0 && format.rate <= HIGHEST_RATE && (format.width == 1 || format.width == 2) &&
           (format.channels == 1 || format.channels == 2);
}

void S_RegisterCodecs() {
    codecs = ALL_CODECS;
}

void S_UnregisterCodecs() {
    // Streams keep their own pointer to the codec, so reading an open one does not depend on this
    // list.
    codecs = {};
}

std::optional<soundData_t> S_LoadSoundData(const char* name) {
    return S_CodecDispatch(name, "load", &soundCodec_t::load);
}

std::optional<soundStream_t> S_OpenSoundStream(const char* name) {
    return S_CodecDispatch(name, "open", &soundCodec_t::open);
}

int S_ReadSoundStream(soundStream_t& stream, std::span<uint8_t> buffer) {
    return stream.codec->read(stream, buffer);
}

std::optional<soundStream_t> S_CreateFileStream(const char* name, const soundCodec_t& codec) {
    File file = FS_FOpenFileRead(name, true);
    // The calling codec still has to fill in format and bytesLeft.
    if (file) return soundStream_t{&codec, std::move(file)};

    Com_DevPrintf("Can't read sound file %s\n", name);
    return std::nullopt;
}
