// The wave-out device in Win32 terms, over our own mixer.
//
// Every opened "device" is one voice of the mixer: a FIFO of caller-owned
// buffers (headers) with their prepared / in-queue / done flags, a pause flag,
// a byte position and its own sample rate and channel count, converted to the
// output format and summed with saturation. The output goes to one sink (the
// SDL audio device in the program, a pumped sink in the tests), which pulls
// mixed frames on its own thread.
//
// Threads: every call may come from any thread. The device callback runs on
// the thread that mixes (or, for buffers returned by waveOutReset, on the
// caller's thread) while the mixer is locked: it must not call back into
// these functions; giving a count back to a semaphore is what it is for.
#pragma once

#include <cstddef>
#include <cstdint>

using MMRESULT = std::uint32_t;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 3;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 4;
inline constexpr MMRESULT MMSYSERR_INVALPARAM = 5;
inline constexpr MMRESULT WAVERR_BADFORMAT = 6;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 7;
inline constexpr MMRESULT WAVERR_UNPREPARED = 8;

// The one output the mixer offers.
inline constexpr std::uint32_t WAVE_MAPPER = 0xFFFFFFFFu;
// Open flags: the callback is a function; the open may complete at once.
inline constexpr std::uint32_t CALLBACK_FUNCTION = 0x1u;
inline constexpr std::uint32_t WAVE_ALLOWSYNC = 0x2u;

inline constexpr std::uint16_t WAVE_FORMAT_PCM = 1;

// Messages of the device callback.
inline constexpr std::uint32_t WOM_OPEN = 1;
inline constexpr std::uint32_t WOM_CLOSE = 2;
inline constexpr std::uint32_t WOM_DONE = 3;  // param1: the header

// Header flags.
inline constexpr std::uint32_t WHDR_DONE = 0x1;
inline constexpr std::uint32_t WHDR_PREPARED = 0x2;
inline constexpr std::uint32_t WHDR_INQUEUE = 0x4;

inline constexpr std::uint32_t TIME_BYTES = 1;

// Only 16-bit PCM with 1 to 8 channels and a rate of 1 Hz to 384 kHz is
// played; anything else fails to open with WAVERR_BADFORMAT. Channels are in
// the Vorbis order (3: left, centre, right; 6: left, centre, right, rear
// left, rear right, LFE); more than two are mixed down to the stereo mix with
// SDL's weights, mono plays on both sides.
struct WaveFormat {
  std::uint16_t formatTag = 0;
  std::uint16_t channels = 0;
  std::uint32_t samplesPerSec = 0;
  std::uint32_t avgBytesPerSec = 0;
  std::uint16_t blockAlign = 0;
  std::uint16_t bitsPerSample = 0;
  std::uint16_t extraSize = 0;
};

// A buffer of PCM bytes owned by the caller. The device reads data while the
// header is in its queue (WHDR_INQUEUE); the caller may touch it again once
// WHDR_DONE is set.
struct WaveHeader {
  char* data = nullptr;
  std::uint32_t bufferLength = 0;  // bytes to play, whole frames
  std::uint32_t user = 0;
  std::uint32_t flags = 0;
};

struct WaveTime {
  std::uint32_t type = TIME_BYTES;
  std::uint32_t bytes = 0;
};

struct WaveOutVoice;
using HWAVEOUT = WaveOutVoice*;

using WaveOutProc = void (*)(HWAVEOUT device, std::uint32_t message, std::uintptr_t instance, std::uintptr_t param1,
                             std::uintptr_t param2);

// 1 while a sink with an open output is installed, else 0.
std::uint32_t waveOutGetNumDevs();
// Opens a voice in the given format. deviceId must be WAVE_MAPPER or 0 and
// flags must name CALLBACK_FUNCTION (callback may be null). WOM_OPEN is sent.
MMRESULT waveOutOpen(HWAVEOUT* device, std::uint32_t deviceId, const WaveFormat* format, WaveOutProc callback,
                     std::uintptr_t instance, std::uint32_t flags);
// Fails with WAVERR_STILLPLAYING while buffers are queued; sends WOM_CLOSE.
MMRESULT waveOutClose(HWAVEOUT device);
MMRESULT waveOutPrepareHeader(HWAVEOUT device, WaveHeader* header, std::uint32_t headerSize);
// WAVERR_STILLPLAYING for a header still in the queue; a header that is not
// prepared is left as it is and succeeds.
MMRESULT waveOutUnprepareHeader(HWAVEOUT device, WaveHeader* header, std::uint32_t headerSize);
// Queues a prepared header (WAVERR_UNPREPARED otherwise); it plays after
// every header queued before it.
MMRESULT waveOutWrite(HWAVEOUT device, WaveHeader* header, std::uint32_t headerSize);
// Pause stops pulling from the voice; Restart resumes it.
MMRESULT waveOutPause(HWAVEOUT device);
MMRESULT waveOutRestart(HWAVEOUT device);
// Returns every queued header done (WOM_DONE for each, on the caller's
// thread) and sets the position back to 0. The pause flag stays.
MMRESULT waveOutReset(HWAVEOUT device);
// Bytes of the voice's own format played since the open or the last reset.
MMRESULT waveOutGetPosition(HWAVEOUT device, WaveTime* time, std::uint32_t timeSize);

// --- the output side ----------------------------------------------------------

// Where the mix goes. The sink calls MixWaveOut from its own thread (or from
// the test) for as many frames as it needs.
class WaveOutSink {
 public:
  virtual ~WaveOutSink() = default;
  // True while the sink has an output that can play.
  virtual bool Available() const = 0;
  // Frames per second of the mix; the mix is always stereo, signed 16-bit.
  virtual std::uint32_t SampleRate() const = 0;
};

// Installs the sink (null: none, and the device count is 0). The voices open
// at that moment keep the rate they were opened with; install the sink
// before anything opens a device.
void SetWaveOutSink(WaveOutSink* sink);
// Mixes frames stereo frames (interleaved left, right) into out, advancing
// every voice that is not paused; buffers finished meanwhile are returned
// done and their callbacks fire on this thread.
void MixWaveOut(std::int16_t* out, std::size_t frames);
// The number of mix frames that every open, unpaused voice can supply from
// what is queued now (0 when there is none, or one of them has nothing). A
// test that mixes no more than this hears no gap.
std::size_t WaveOutFramesReady();
