#pragma once

// How sending packs the pictures.  The numbers are the stored "Format"
// setting's values.
enum class ArchiveFormat {
    NoCompression = 0, // the JPEG files themselves
    Zip = 1,
    SelfExtracting = 2,
    Viewer = 3, // packed as a Zip
};
