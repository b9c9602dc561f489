// The streaming-sound interface: one object plays one stream at a time, with
// pause, loop modes, volume fades, seeking and the stream's comments.
#pragma once

#include <vorbis/codec.h>

#include <cstdint>

class Vox {
 public:
  // The operations in their slot order. Results are true on success.
  virtual bool Play() = 0;                                                             // 0
  virtual bool Pause() = 0;                                                            // 1
  virtual bool Close() = 0;                                                            // 2
  virtual bool SetLoopMode(std::int32_t mode) = 0;                                     // 3
  virtual bool HasDevice() = 0;                                                        // 4
  virtual bool SetVolume(float volume) = 0;                                            // 5
  virtual float GetVolume() = 0;                                                       // 6
  virtual bool Fade(float from, float to, std::int32_t ms) = 0;                        // 7
  virtual bool OpenMemory(const std::uint8_t* data, std::uint32_t position, std::uint32_t size) = 0;  // 8
  virtual bool OpenFile(const char* path) = 0;                                         // 9
  virtual bool Release() = 0;                                                          // 10
  virtual float GetLength() = 0;                                                       // 11
  virtual float GetPosition() = 0;                                                     // 12
  virtual bool Seek(float ms) = 0;                                                     // 13
  virtual std::int32_t IsPlaying() = 0;                                                // 14
  virtual vorbis_comment* GetComment() = 0;                                            // 15
  virtual const char* GetCommentValue(const char* key, std::int32_t ignored) = 0;      // 16

 protected:
  // Not virtual: a stream obtained as a Vox is destroyed through Release.
  ~Vox() = default;
};

// A new stream player for outside callers; null when it cannot be made.
Vox* CreateVox();
