/*
 * Gathers the key strings of the stored settings as constants, so every reader and writer uses the
 * same spelling. CommonGroup and MainForm name groups or sections, the others single values. Each
 * constant is an inline constexpr char array, so the header can be included in many files without
 * duplicate-definition errors.
 */
#pragma once

// The names of the stored values, in one place.
namespace SettingsNames {

inline constexpr char CommonGroup[] = "Common";

inline constexpr char PVFolder[] = "PVFolder";
inline constexpr char DefaultSaveFolder[] = "DefaultSaveFolder";
inline constexpr char LineColor[] = "LineColor";
inline constexpr char FontColor[] = "FontColor";
inline constexpr char FontBackgroundColor[] = "FontBackgroundColor";
inline constexpr char FontName[] = "FontName";
inline constexpr char FontSize[] = "FontSize";
inline constexpr char PenWidth[] = "PenWidth";
inline constexpr char CommentBevel[] = "CommentBevel";
inline constexpr char CommentShadow[] = "CommentShadow";
inline constexpr char TitleFontColor[] = "TitleFontColor";
inline constexpr char TitleFontName[] = "TitleFontName";
inline constexpr char TitleFontSize[] = "TitleFontSize";
inline constexpr char TitleColor[] = "TitleColor";
inline constexpr char HotKey[] = "HotKey";
inline constexpr char HotKeyFullScreen[] = "HotKeyFullScreen";
inline constexpr char HotKeyIE[] = "HotKeyIE";
inline constexpr char SelectScreenSize[] = "SelectScreenSize";
inline constexpr char SelectWindow[] = "SelectWindow";
inline constexpr char IncludeMousePointer[] = "IncludeMousePointer";
inline constexpr char StartMinimized[] = "StartMinimized";
inline constexpr char AutoSizeAdjust[] = "AutoSizeAdjust";
inline constexpr char MoveToSentItems[] = "MoveToSentItems";
inline constexpr char AddNewContactsToPVAB[] = "AddNewContactsToPVAB";
inline constexpr char UseDefaultEmailClient[] = "UseDefaultEmailClient";
// The key is exactly this text, spaces included; changing it would stop earlier stored values from
// being found.
inline constexpr char JpegQuality[] = "JPEG compression quality";
inline constexpr char Format[] = "Format";
inline constexpr char DateFormat[] = "DateFormat";
inline constexpr char DateSeparator[] = "DateSeparator";
inline constexpr char DataPath[] = "DataPath";
inline constexpr char CopyCaptureToClipboard[] = "CopyCaptureToClipboard";

// Kept apart from the common values listed above.
inline constexpr char MainForm[] = "MainForm";

} // namespace SettingsNames
