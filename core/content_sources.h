// The archive entries the screens take their pictures and sounds from. Which
// entry holds what is chosen with the content (tools/demo/manifest.txt); the
// `pack` tool writes these tables into the generated content source beside
// the entry tables (content_index.gen.cpp), so the screens never carry entry
// numbers of their own.
#pragma once

#include <cstdint>

// One archive entry: archive 1..6 and the entry's index; archive 0 names none.
struct ContentEntry {
  std::int32_t archive;
  std::uint32_t entry;
};

// The single entries of the screens, in the order of kContentSourceNames.
enum ContentSource : int {
  SourceSettingsAtlas,
  SourceMusicRoomAtlas,
  SourceGalleryAtlas,
  SourceGalleryThumbnails1,  // pictures 0..47
  SourceGalleryThumbnails2,  // pictures 48..51
  SourceSaveLoadAtlas,
  SourceSaveThumbnail,     // the default thumbnail of a save
  SourcePreviewWindow,     // the settings preview's window picture
  SourcePreviewCharacter,  // the settings preview's character
  kContentSourceCount,
};

// The names the manifest gives them (`source <name> <archive> <entry>`).
inline constexpr const char* kContentSourceNames[kContentSourceCount] = {
    "settings-atlas", "music-room-atlas", "gallery-atlas",      "gallery-thumbnails-1", "gallery-thumbnails-2",
    "save-load-atlas", "save-thumbnail",  "preview-window",     "preview-character",
};

inline constexpr int kGalleryPictureSourceCount = 52;
inline constexpr int kMusicTrackSourceCount = 25;
// At most this many voice clips (three per gallery picture).
inline constexpr int kMaxGalleryVoiceSources = 3 * kGalleryPictureSourceCount;

// A gallery voice clip id and the entry holding its stream.
struct GalleryVoiceSource {
  std::uint16_t clip;
  ContentEntry entry;
};

extern const ContentEntry contentSources[kContentSourceCount];
// Gallery picture n: the picture its viewer shows.
extern const ContentEntry galleryPictureSources[kGalleryPictureSourceCount];
// Music-room track t: its Ogg Vorbis stream.
extern const ContentEntry musicTrackSources[kMusicTrackSourceCount];
// The gallery's voice clips, galleryVoiceSourceCount of them, ids distinct.
extern const GalleryVoiceSource galleryVoiceSources[];
extern const std::uint32_t galleryVoiceSourceCount;

// The entry of gallery voice clip `clip`; archive 0 when no entry holds it.
inline ContentEntry FindGalleryVoiceSource(std::uint16_t clip) {
  for (std::uint32_t i = 0; i < galleryVoiceSourceCount; ++i) {
    if (galleryVoiceSources[i].clip == clip) return galleryVoiceSources[i].entry;
  }
  return ContentEntry{0, 0};
}
