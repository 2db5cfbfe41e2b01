// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/project_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/scripted/scripted_platform.h"
#include "tests/support/fixture_images.h"

namespace vexa::core {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using platform::MissingFileAnswer;
using platform::MissingFileChoice;

// Exercises SaveProject, OpenProject and SaveProjectAs against real files in temporary folders. A
// ScriptedPlatform records every message, file request and missing-file question, and it replays
// the answers queued with Answer in order. A project file is the encoded settings record, then a
// four-byte little-endian count of top-level rows, then one fixed-size record per row, with each
// object's frames right after it. The helpers build such files byte by byte and read fields back,
// while the fixture keeps the state Save and Open share: settings, recent projects, the project
// name, the opened list and the options.
Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty vector, since the iterator on a failed stream
  // starts at its end.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The file check only opens the file, so an empty one stands for an image.
void Touch(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  // A single NUL byte is written.
  std::ofstream(path, std::ios::binary).put('\0');
}

std::uint32_t U32At(const Bytes& b, std::size_t at) {
  // The top byte is widened first because a uint8_t promotes to int, and shifting 0x80 or more
  // left by 24 would overflow it.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint32_t U16At(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8;
}
std::string NameAt(const Bytes& b, std::size_t at) {
  // Reads up to the first NUL, so the bytes must hold one at or after at.
  return std::string(reinterpret_cast<const char*>(b.data() + at));
}
std::size_t RecordAt(std::size_t k) {
  // k counts records in file order, frames included, not list rows.
  return kFirstRowOffset + k * kRowRecordSize;
}

ProcessSettings SomeSettings() {
  // The 62.5 line screen and customColours[3] differ from what the fixture's options hold, so
  // tests can tell whether a file's settings were applied.
  ProcessSettings s = ZeroSettings();
  ApplyDefaults(s);
  s.lineScreen = 62.5;
  s.lineScreenY = 62.5;
  s.productMode = kModeLenticular | kMode3D;
  s.customColours[3] = 0x123456;
  return s;
}

// A file written by hand: settings record, row count, then `records`.
Bytes ProjectBytes(const ProcessSettings& settings, std::uint32_t rowCount) {
  SettingsBytes head = EncodeSettings(settings);
  Bytes bytes(head.begin(), head.end());
  // The count follows the settings record low byte first; the tests read it back at offset 1184.
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(rowCount >> (8 * i)));
  return bytes;
}

void AppendRecord(Bytes& bytes, const std::string& name, std::uint32_t childCount = 0,
                  std::uint32_t fillColour = 0) {
  // The record is zero-filled first, so a name shorter than the 512-byte name field ends in NUL,
  // and every field not written here reads as 0.
  std::size_t at = bytes.size();
  bytes.resize(at + kRowRecordSize, 0);
  std::copy(name.begin(), name.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  for (int i = 0; i < 4; ++i) {
    // childCount lies at 540 and fillColour at 556 within the record.
    bytes[at + 540 + i] = static_cast<std::uint8_t>(childCount >> (8 * i));
    bytes[at + 556 + i] = static_cast<std::uint8_t>(fillColour >> (8 * i));
  }
}

image::RasterImage Row(const std::string& name) {
  // Only the name is set; every other field is as a fresh row has it.
  image::RasterImage row;
  row.fileName = name;
  return row;
}

// Every stored layer field gets a distinct value, the 16-bit ones a high half
// that must not survive.
image::RasterImage LayerRow(const std::string& name, std::uint32_t seed) {
  image::RasterImage row = Row(name);
  row.variableTransparency = seed + 1;
  row.colourVariation = seed + 2;
  row.transparencyMode = 3;
  row.keyColour = 0x00A0B0C0 + seed;
  row.depth = -250 - static_cast<std::int32_t>(seed);
  row.depthEdited = 0x00010001;
  row.invertTransparency = 0x00020001;
  row.depthMode = 0x00030002;
  row.zeroLock = 0x00040001;
  row.scaledDepth = 0x00050001;
  row.scaledBack = 100 + static_cast<std::int32_t>(seed);
  row.scaledForward = -900;
  row.fillColour = 0x00112233;
  // Not stored: these must come back as a fresh row has them.
  row.depthLow = 7;
  row.width = 640;
  return row;
}

void ExpectLayerFieldsRestored(const image::RasterImage& got, const image::RasterImage& saved) {
  EXPECT_EQ(got.variableTransparency, saved.variableTransparency);
  EXPECT_EQ(got.colourVariation, saved.colourVariation);
  EXPECT_EQ(got.transparencyMode, saved.transparencyMode);
  EXPECT_EQ(got.keyColour, saved.keyColour);
  EXPECT_EQ(got.depth, saved.depth);
  // The file holds 16 bits of these, so only the low half can come back.
  EXPECT_EQ(got.depthEdited, saved.depthEdited & 0xFFFF);
  EXPECT_EQ(got.invertTransparency, saved.invertTransparency & 0xFFFF);
  EXPECT_EQ(got.depthMode, saved.depthMode & 0xFFFF);
  EXPECT_EQ(got.zeroLock, saved.zeroLock & 0xFFFF);
  EXPECT_EQ(got.scaledDepth, saved.scaledDepth & 0xFFFF);
  EXPECT_EQ(got.scaledBack, saved.scaledBack);
  EXPECT_EQ(got.scaledForward, saved.scaledForward);
  EXPECT_EQ(got.fillColour, saved.fillColour);
  // Fields the record does not hold come back as zero.
  EXPECT_EQ(got.depthLow, 0);
  EXPECT_EQ(got.width, 0);
  EXPECT_EQ(got.failed, 0u);
  EXPECT_FALSE(got.block());
}

class ProjectFileTest : public ::testing::Test {
 protected:
  std::string Dir(const testing::TempFolder& f) const { return f.path() + "/"; }

  // SaveProject updates settings_.selectedRow, recent_ and projectName_ in place, and tests check
  // them afterwards.
  int Save(const std::string& path, const image::ImageList& rows, int selected = 0) {
    return SaveProject(platform_, platform::Owner{}, path, settings_, rows, selected, recent_,
                       projectName_);
  }
  // OpenProject replaces list_ and fills both settings copies in options_; the hook, when given,
  // is called as rows are added.
  int Open(const std::string& path, const RowAddedHook& hook = {}) {
    return OpenProject(platform_, platform::Owner{}, path, list_, options_, recent_, projectName_,
                       hook);
  }
  void Add(image::ImageList& rows, image::RasterImage row) {
    // Append must accept the row, or the test stops here.
    ASSERT_EQ(rows.Append(platform_, std::move(row)), 0);
  }
  void ExpectOneMessage(int textId, int captionId, const std::string& path) {
    ASSERT_EQ(platform_.messages().size(), 1u);
    const platform::Message& m = platform_.messages()[0];
    EXPECT_EQ(m.textId, textId);
    EXPECT_EQ(m.captionId, captionId);
    // Each error message in these tests carries flags 16 and names the file in its text.
    EXPECT_EQ(m.flags, 16u);
    EXPECT_NE(m.text.find(path), std::string::npos) << m.text;
  }

  platform::ScriptedPlatform platform_;
  ProcessSettings settings_ = SomeSettings();
  RecentProjects recent_;
  // A name no test folder produces, so a test can tell whether a save or open replaced it.
  std::string projectName_ = "/earlier/job.v3d";
  image::ImageList list_;
  OptionsState options_;
};

TEST_F(ProjectFileTest, RelativeNamesFollowTheProjectToAnotherFolder) {
  testing::TempFolder jobs, copy, elsewhere;
  // outside lies in another folder, so its name must be stored absolute.
  const std::string outside = elsewhere.File("far.tif");
  Touch(outside);
  for (const auto* f : {&jobs, &copy}) {
    Touch(f->File("img/a.tif"));
    for (const char* frame : {"f1.png", "f2.png", "f3.png"})
      Touch(f->File(std::string("anim/") + frame));
  }

  image::ImageList rows;
  Add(rows, LayerRow(jobs.File("img/a.tif"), 1));
  // A separator row's name is stored as it is and never looked for on disk.
  image::RasterImage separator = Row("*** New 3D Image ***");
  separator.fillColour = 0x00FF00FF;
  Add(rows, std::move(separator));
  image::RasterImage object = Row("/// 3D Animation Object (double click to expand) ///");
  for (std::uint32_t i = 1; i <= 3; ++i) {
    // Different seeds give each frame distinct layer values.
    object.children.push_back(LayerRow(jobs.File("anim/f" + std::to_string(i) + ".png"), 10 * i));
  }
  Add(rows, std::move(object));
  Add(rows, LayerRow(outside, 4));

  const std::string saved = jobs.File("job.v3d");
  // Selected row 2 is the object.
  ASSERT_EQ(Save(saved, rows, 2), 0);
  EXPECT_TRUE(platform_.messages().empty());
  EXPECT_EQ(projectName_, saved);
  EXPECT_EQ(settings_.selectedRow, 2);
  Bytes bytes = ReadBytes(saved);
  // Four rows plus the object's three frames make seven records.
  ASSERT_EQ(bytes.size(), kFirstRowOffset + 7 * kRowRecordSize);
  // A file below the project's folder is stored as ":*:" followed by its path relative to that
  // folder.
  EXPECT_EQ(NameAt(bytes, RecordAt(0)), ":*:img/a.tif");
  EXPECT_EQ(NameAt(bytes, RecordAt(1)), "*** New 3D Image ***");
  EXPECT_EQ(NameAt(bytes, RecordAt(3)), ":*:anim/f1.png");
  // Record 2 holds the object and records 3 to 5 its frames, so the outside file is record 6,
  // stored absolute.
  EXPECT_EQ(NameAt(bytes, RecordAt(6)), outside);

  const std::string moved = copy.File("moved.v3d");
  // The copy's folder holds the same relative files, so the relative names must resolve there.
  fs::copy_file(saved, moved);
  image::RasterImage stale = Row("stale.tif");
  // A row already in list_ must be gone after the open.
  Add(list_, std::move(stale));
  ASSERT_EQ(Open(moved), 0);
  EXPECT_TRUE(platform_.messages().empty());
  EXPECT_TRUE(
      platform_.missingFiles().empty());  // every file there; separator and object not looked for
  EXPECT_EQ(projectName_, moved);
  // The opened project goes to the front, followed by the one saved before it.
  EXPECT_EQ(recent_.Entries(), (std::vector<std::string>{moved, saved}));

  ASSERT_EQ(list_.size(), 4u);
  EXPECT_EQ(list_[0].fileName, copy.File("img/a.tif"));
  ExpectLayerFieldsRestored(list_[0], rows[0]);
  // Rows read from a file are marked fromProject.
  EXPECT_EQ(list_[0].fromProject, 1u);
  EXPECT_EQ(list_[1].fileName, "*** New 3D Image ***");
  EXPECT_EQ(list_[1].fileType, image::FileType::kSeparatorEntry);
  EXPECT_EQ(list_[1].fillColour, 0x00FF00FFu);
  EXPECT_EQ(list_[2].fileType, image::FileType::kObjectEntry);
  ASSERT_EQ(list_[2].children.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(list_[2].children[i].fileName, copy.File("anim/f" + std::to_string(i + 1) + ".png"));
    ExpectLayerFieldsRestored(list_[2].children[i], rows[2].children[i]);
  }
  EXPECT_EQ(list_[3].fileName, outside);
  ExpectLayerFieldsRestored(list_[3], rows[3]);

  // Both the working and the saved settings become exactly the file's record.
  EXPECT_EQ(EncodeSettings(options_.working), EncodeSettings(settings_));
  EXPECT_EQ(EncodeSettings(options_.saved), EncodeSettings(settings_));
}

TEST_F(ProjectFileTest, RowRecordsHoldEachFieldAtItsOffset) {
  testing::TempFolder jobs;
  image::ImageList rows;
  const std::string objectName = "/// 3D Animation Object (double click to expand) ///";
  image::RasterImage object = LayerRow(objectName, 0);
  object.keyColour = 0x11223344;
  object.depth = -2;
  object.variableTransparency = 0xA1A2A3A4;
  object.colourVariation = 0xB1B2B3B4;
  object.transparencyMode = 2;
  object.scaledBack = 0x0C0D0E0F;
  object.scaledForward = -1;
  object.fillColour = 0x00ABCDEF;
  for (const char* frame : {"a.tif", "b.tif", "c.tif"}) {
    object.children.push_back(Row(jobs.File(frame)));
  }
  Add(rows, std::move(object));
  // Prefix matching is exact: another letter case or a longer folder name is not the folder.
  std::string upper = jobs.path();
  upper[upper.rfind('/') + 1] = 'V';
  Add(rows, Row(upper + "/x.tif"));
  // The name starts with the folder's path, but the next character is not a separator, so it lies
  // in another folder.
  Add(rows, Row(jobs.path() + "x/y.tif"));

  // Selected row 99 is past the three rows.
  ASSERT_EQ(Save(jobs.File("layout.v3d"), rows, 99), 0);
  Bytes b = ReadBytes(jobs.File("layout.v3d"));
  ASSERT_EQ(b.size(), kFirstRowOffset + 6 * kRowRecordSize);  // the object and its frames: four
  EXPECT_EQ(U32At(b, 0), 0xAC34DE09u);
  EXPECT_EQ(b[0], 0x09);
  // With three rows, 99 becomes index 2.
  EXPECT_EQ(U32At(b, 676), 2u);  // selected row 99 clamped to the last row
  // The count at 1184 is of the three list rows, not of the six records.
  EXPECT_EQ(U32At(b, 1184), 3u);

  const std::size_t r = RecordAt(0);
  EXPECT_EQ(NameAt(b, r), objectName);
  EXPECT_EQ(U32At(b, r + 512), 0xA1A2A3A4u);
  EXPECT_EQ(U32At(b, r + 516), 0xB1B2B3B4u);
  EXPECT_EQ(U32At(b, r + 520), 2u);
  EXPECT_EQ(U32At(b, r + 524), 0x11223344u);
  // depth −2 is stored as its 32-bit two's complement.
  EXPECT_EQ(U32At(b, r + 528), 0xFFFFFFFEu);
  EXPECT_EQ(U16At(b, r + 532), 1u);  // low halves only
  EXPECT_EQ(U16At(b, r + 534), 1u);
  // depthMode 0x00030002 keeps its low half 2, and the two bytes at 538 stay zero.
  EXPECT_EQ(U16At(b, r + 536), 2u);
  EXPECT_EQ(U16At(b, r + 538), 0u);
  // The object's record holds its frame count.
  EXPECT_EQ(U32At(b, r + 540), 3u);
  EXPECT_EQ(U16At(b, r + 544), 1u);
  EXPECT_EQ(U16At(b, r + 546), 1u);
  EXPECT_EQ(U32At(b, r + 548), 0x0C0D0E0Fu);
  EXPECT_EQ(U32At(b, r + 552), 0xFFFFFFFFu);
  EXPECT_EQ(U32At(b, r + 556), 0x00ABCDEFu);
  // Every byte from 560 to the record's end is zero.
  for (std::size_t at = r + 560; at < r + kRowRecordSize; ++at) ASSERT_EQ(b[at], 0) << at;
  // The name field is zero after its terminator.
  for (std::size_t at = r + objectName.size(); at < r + 512; ++at) ASSERT_EQ(b[at], 0) << at;

  EXPECT_EQ(NameAt(b, RecordAt(1)), ":*:a.tif");
  EXPECT_EQ(NameAt(b, RecordAt(3)), ":*:c.tif");
  // A frame carries no child count of its own.
  EXPECT_EQ(U32At(b, RecordAt(3) + 540), 0u);
  EXPECT_EQ(NameAt(b, RecordAt(4)), upper + "/x.tif");
  EXPECT_EQ(NameAt(b, RecordAt(5)), jobs.path() + "x/y.tif");
}

// Each layer field of `row` at its record offset: offset, width in bytes and
// the value the file must hold (16-bit fields keep their low half).
struct StoredField {
  const char* name;
  std::size_t offset, width;
  std::uint32_t value;
};
// childCount is passed in because a frame's record holds 0 while an object's holds its frame
// count.
std::vector<StoredField> StoredFields(const image::RasterImage& r, std::uint32_t childCount) {
  return {{"variableTransparency", 512, 4, r.variableTransparency},
          {"colourVariation", 516, 4, r.colourVariation},
          {"transparencyMode", 520, 4, r.transparencyMode},
          {"keyColour", 524, 4, r.keyColour},
          {"depth", 528, 4, static_cast<std::uint32_t>(r.depth)},
          {"depthEdited", 532, 2, r.depthEdited & 0xFFFF},
          {"invertTransparency", 534, 2, r.invertTransparency & 0xFFFF},
          {"depthMode", 536, 2, r.depthMode & 0xFFFF},
          {"unused", 538, 2, 0},
          {"childCount", 540, 4, childCount},
          {"zeroLock", 544, 2, r.zeroLock & 0xFFFF},
          {"scaledDepth", 546, 2, r.scaledDepth & 0xFFFF},
          {"scaledBack", 548, 4, static_cast<std::uint32_t>(r.scaledBack)},
          {"scaledForward", 552, 4, static_cast<std::uint32_t>(r.scaledForward)},
          {"fillColour", 556, 4, r.fillColour}};
}

// Values distinct across the fields and across the rows (`seed`), each with
// bits in more than one byte where the field is that wide.
image::RasterImage DistinctLayer(const std::string& name, std::uint32_t seed) {
  image::RasterImage row = Row(name);
  row.variableTransparency = 0x01000000u + seed;
  row.colourVariation = 0x02000100u + seed;
  row.transparencyMode = 0x03010000u + seed;
  row.keyColour = 0x04A0B0C0u + seed;
  row.depth = -0x0500 - static_cast<std::int32_t>(seed);
  // Non-zero high halves in the 16-bit fields make a field stored at the wrong width show up.
  row.depthEdited = 0x00060601u + seed;
  row.invertTransparency = 0x00070702u + seed;
  row.depthMode = 0x00080803u + seed;
  row.zeroLock = 0x00090904u + seed;
  row.scaledDepth = 0x000A0A05u + seed;
  row.scaledBack = 0x0B0B0B00 + static_cast<std::int32_t>(seed);
  row.scaledForward = -0x0C0C0C00 - static_cast<std::int32_t>(seed);
  row.fillColour = 0x000D0E0Fu + seed;
  return row;
}

TEST_F(ProjectFileTest, EveryLayerFieldOfLayersSeparatorsObjectsAndFramesAtItsOffsetAndBack) {
  testing::TempFolder jobs;
  for (const char* f : {"back.tif", "front.png", "f1.png", "f2.png", "f3.png", "b2.tif"}) {
    Touch(jobs.File(f));
  }
  image::ImageList rows;
  Add(rows, DistinctLayer(jobs.File("back.tif"), 1));
  Add(rows, DistinctLayer(jobs.File("front.png"), 2));
  image::RasterImage object =
      DistinctLayer("/// 3D Animation Object (double click to expand) ///", 3);
  for (std::uint32_t i = 1; i <= 3; ++i) {
    object.children.push_back(DistinctLayer(jobs.File("f" + std::to_string(i) + ".png"), 10 + i));
  }
  Add(rows, std::move(object));
  Add(rows, DistinctLayer("*** New 3D Image ***", 4));
  // b2.tif appears in two rows: a name may repeat.
  Add(rows, DistinctLayer(jobs.File("b2.tif"), 5));
  // A second separator with its own values.
  Add(rows, DistinctLayer("*** New 3D Image ***", 6));
  Add(rows, DistinctLayer(jobs.File("b2.tif"), 7));

  ASSERT_EQ(Save(jobs.File("scene.v3d"), rows, 4), 0);
  const Bytes b = ReadBytes(jobs.File("scene.v3d"));
  // In file order: each row, an object's frames right after it.
  std::vector<std::pair<const image::RasterImage*, std::uint32_t>> records;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    records.emplace_back(&rows[i], static_cast<std::uint32_t>(rows[i].children.size()));
    for (const image::RasterImage& frame : rows[i].children) records.emplace_back(&frame, 0);
  }
  ASSERT_EQ(b.size(), kFirstRowOffset + records.size() * kRowRecordSize);
  // The count at 1184 is of top-level rows only.
  EXPECT_EQ(U32At(b, 1184), rows.size());
  // Selected row 4 is in range and kept.
  EXPECT_EQ(U32At(b, 676), 4u);
  for (std::size_t k = 0; k < records.size(); ++k) {
    SCOPED_TRACE(k);
    const std::size_t at = RecordAt(k);
    const std::string& name = records[k].first->fileName;
    EXPECT_EQ(NameAt(b, at),
              name.starts_with(jobs.path()) ? ":*:" + name.substr(jobs.path().size() + 1) : name);
    // Each field is read at its width and compared with StoredFields, so a 16-bit field keeping
    // its high half fails here.
    for (const StoredField& f : StoredFields(*records[k].first, records[k].second)) {
      EXPECT_EQ(f.width == 2 ? U16At(b, at + f.offset) : U32At(b, at + f.offset), f.value)
          << f.name;
    }
    // Bytes from 560 to the record's end stay zero.
    for (std::size_t z = 560; z < kRowRecordSize; ++z) ASSERT_EQ(b[at + z], 0) << z;
  }

  ASSERT_EQ(Open(jobs.File("scene.v3d")), 0);
  EXPECT_TRUE(platform_.messages().empty());
  ASSERT_EQ(list_.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(list_[i].fileName, rows[i].fileName);
    // The file type comes from the name alone, so separators and objects come back as such.
    EXPECT_EQ(list_[i].fileType, image::FileTypeOf(rows[i].fileName));
    ExpectLayerFieldsRestored(list_[i], rows[i]);
    EXPECT_EQ(list_[i].fromProject, 1u);
    ASSERT_EQ(list_[i].children.size(), rows[i].children.size());
    for (std::size_t c = 0; c < rows[i].children.size(); ++c) {
      EXPECT_EQ(list_[i].children[c].fileName, rows[i].children[c].fileName);
      ExpectLayerFieldsRestored(list_[i].children[c], rows[i].children[c]);
      // A frame's settings came from the file as much as its row's did: the
      // placement step must keep its stored fill colour too.
      EXPECT_EQ(list_[i].children[c].fromProject, 1u);
    }
  }
  // Saved again, the opened list gives the same bytes.
  ASSERT_EQ(Save(jobs.File("again.v3d"), list_, 4), 0);
  // Byte-for-byte equality shows the open lost or changed nothing the file stores.
  EXPECT_EQ(ReadBytes(jobs.File("again.v3d")), b);
}

TEST_F(ProjectFileTest, TheSelectedRowIsClampedIntoTheList) {
  testing::TempFolder jobs;
  image::ImageList none, two;
  Add(two, Row("*a"));
  Add(two, Row("*b"));
  struct Case {
    const image::ImageList* rows;
    int selected;
    std::int32_t stored;
  };
  // 1 stays 1, 5 clamps to the last index 1, −3 clamps to 0, and an empty list stores 0.
  for (const Case& c : {Case{&two, 1, 1}, Case{&two, 5, 1}, Case{&two, -3, 0}, Case{&none, 4, 0}}) {
    ASSERT_EQ(Save(jobs.File("s.vpf"), *c.rows, c.selected), 0);
    EXPECT_EQ(settings_.selectedRow, c.stored) << c.selected;
    // The value in the file agrees with settings_.selectedRow.
    EXPECT_EQ(U32At(ReadBytes(jobs.File("s.vpf")), 676), static_cast<std::uint32_t>(c.stored));
  }
}

TEST_F(ProjectFileTest, AFileOfOnlySettingsAndAZeroCountOpensEmptyWithItsSettings) {
  testing::TempFolder jobs;
  WriteBytes(jobs.File("empty.vpf"), ProjectBytes(settings_, 0));
  // The open must drop this row.
  Add(list_, Row("old.tif"));
  ASSERT_EQ(Open(jobs.File("empty.vpf")), 0);
  EXPECT_TRUE(list_.empty());
  // The file's settings, recognised by 62.5 and customColours[3], replace both copies.
  EXPECT_EQ(options_.working.lineScreen, 62.5);
  EXPECT_EQ(options_.saved.customColours[3], 0x123456u);
  EXPECT_EQ(projectName_, jobs.File("empty.vpf"));
  EXPECT_TRUE(platform_.messages().empty());
}

TEST_F(ProjectFileTest, ANameWithoutTerminatorIsCutWithinItsField) {
  testing::TempFolder jobs;
  Bytes bytes = ProjectBytes(settings_, 1);
  AppendRecord(bytes, "*" + std::string(511, 'x'));  // all 512 bytes of the field, no NUL
  bytes[RecordAt(0) + 512] = 'y';                    // and the next byte is no NUL either
  WriteBytes(jobs.File("long.v3d"), bytes);
  ASSERT_EQ(Open(jobs.File("long.v3d")), 0);
  ASSERT_EQ(list_.size(), 1u);
  // The 512 bytes of the field come back as 511 characters: reading stops one byte short of the
  // field's end, and the 'y' beyond it is never read.
  EXPECT_EQ(list_[0].fileName, "*" + std::string(510, 'x'));
}

// ---- Opening what is not a whole project ----------------------------------------

struct BrokenCase {
  const char* label;
  std::function<Bytes(const ProcessSettings&)> bytes;  // nothing written when null
  // Text id of the one message expected.
  int textId;
  std::size_t rowsAfter;      // rows in the list afterwards
  std::size_t childrenAfter;  // frames of the first row afterwards
  // Whether the open had already cleared list_ and projectName_ when it failed.
  bool listCleared;
};

void PrintTo(const BrokenCase& c, std::ostream* os) {
  *os << c.label;
}

// The fixture combined with a case parameter.
class BrokenProject : public ProjectFileTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenProject, ReportsAndLeavesTheSettingsAlone) {
  const BrokenCase& c = GetParam();
  testing::TempFolder jobs;
  std::string path = jobs.File("broken.v3d");
  // With no bytes nothing is written, so the file does not exist.
  if (c.bytes) WriteBytes(path, c.bytes(settings_));
  // A row and option values that the failing open must leave alone, unless the case says the list
  // was cleared.
  Add(list_, Row("*kept"));
  options_.working.lineScreen = 11.0;
  options_.saved.lineScreen = 12.0;

  // Open returns 1 on every broken file here.
  EXPECT_EQ(Open(path), 1);
  // Each case shares caption id 189; the text id differs by case.
  ExpectOneMessage(c.textId, 189, path);
  EXPECT_EQ(platform_.messages()[0].caption, "Error opening project");
  EXPECT_EQ(recent_.Entries().front(), path);  // on top even though the open failed
  EXPECT_EQ(options_.working.lineScreen, 11.0);
  EXPECT_EQ(options_.saved.lineScreen, 12.0);
  ASSERT_EQ(list_.size(), c.rowsAfter);
  // Cases that fail while reading rows have already cleared the list and name, and they keep
  // whatever rows and frames were read whole.
  if (c.listCleared) {
    EXPECT_EQ(projectName_, "");
    if (c.rowsAfter > 0) {
      EXPECT_EQ(list_[0].fileName, "*one");
      EXPECT_EQ(list_[0].children.size(), c.childrenAfter);
    }
  } else {
    EXPECT_EQ(projectName_, "/earlier/job.v3d");
    EXPECT_EQ(list_[0].fileName, "*kept");
  }
}

// Shrinks a copy to size bytes.
Bytes Cut(Bytes b, std::size_t size) {
  b.resize(size);
  return b;
}

// Missing and WrongMagic fail before reading the rest and keep the list. Each case that ends early
// inside the file expects 191, and those that end among the records keep what was read whole.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenProject,
    ::testing::Values(
        BrokenCase{"Missing", nullptr, 190, 1, 0, false},
        BrokenCase{"WrongMagic",
                   [](const ProcessSettings& s) {
                     Bytes b = ProjectBytes(s, 0);
                     // Changes only the fourth magic byte, leaving the length and everything after
                     // it intact.
                     b[3] = 0xAD;
                     return b;
                   },
                   192, 1, 0, false},
        BrokenCase{"ShortSettings",
                   [](const ProcessSettings& s) { return Cut(ProjectBytes(s, 0), 1000); }, 191, 1,
                   0, false},
        BrokenCase{"EmptyFile", [](const ProcessSettings&) { return Bytes{}; }, 191, 1, 0, false},
        BrokenCase{"ShortRowCount",
                   [](const ProcessSettings& s) { return Cut(ProjectBytes(s, 0), 1186); }, 191, 1,
                   0, false},
        BrokenCase{"ShortRow",
                   [](const ProcessSettings& s) {
                     Bytes b = ProjectBytes(s, 2);
                     AppendRecord(b, "*one");
                     AppendRecord(b, "*two");
                     // Cutting the last byte leaves the second record incomplete, so one row
                     // survives.
                     return Cut(b, b.size() - 1);
                   },
                   191, 1, 0, true},
        BrokenCase{"RowCountBeyondTheFile",
                   [](const ProcessSettings& s) {
                     // A count far past the one record present: reading must stop at the file's
                     // end after keeping that record.
                     Bytes b = ProjectBytes(s, 0xFFFFFFFF);
                     AppendRecord(b, "*one");
                     return b;
                   },
                   191, 1, 0, true},
        BrokenCase{"ChildCountBeyondTheFile",
                   [](const ProcessSettings& s) {
                     Bytes b = ProjectBytes(s, 1);
                     // The same for a frame count: two frames are read whole, then the file ends.
                     AppendRecord(b, "*one", 0xFFFFFFFF);
                     AppendRecord(b, "*frame1");
                     AppendRecord(b, "*frame2");
                     return b;
                   },
                   191, 1, 2, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ProjectFileTest, AFolderIsNoProject) {
  testing::TempFolder jobs;
  fs::create_directories(jobs.File("dir.vpf"));
  // A folder in place of the file is reported like a missing one, with text 190.
  EXPECT_EQ(Open(jobs.File("dir.vpf")), 1);
  ExpectOneMessage(190, 189, jobs.File("dir.vpf"));
}

// ---- The missing-file question ------------------------------------------------

class ProjectMissingFiles : public ProjectFileTest {
 protected:
  // Rows: a present file, two missing ones, then an object whose one frame is missing.
  void SetUp() override {
    // Only here.tif exists; gone1.tif and gone3.tif resolve into jobs_, while gone2.tif is
    // absolute.
    Touch(jobs_.File("here.tif"));
    Bytes b = ProjectBytes(settings_, 4);
    AppendRecord(b, ":*:here.tif");
    AppendRecord(b, ":*:gone1.tif");
    AppendRecord(b, "/abs/gone2.tif");
    // The object's count of 1 makes the next record its frame.
    AppendRecord(b, "/// object", 1);
    AppendRecord(b, ":*:gone3.tif");
    WriteBytes(Path(), b);
    // 11.0 differs from the file's 62.5, so tests see whether the file's settings were applied.
    options_.working.lineScreen = 11.0;
  }
  std::string Path() const { return jobs_.File("m.v3d"); }
  // Names of the top-level rows only.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& row : list_.rows()) names.push_back(row.fileName);
    return names;
  }

  testing::TempFolder jobs_;
};

TEST_F(ProjectMissingFiles, LoadAnywayKeepsEveryNameAndAsksForEachFile) {
  // One answer per missing file: gone1, gone2 and the frame gone3.
  for (int i = 0; i < 3; ++i) platform_.Answer(MissingFileChoice{MissingFileAnswer::kLoadAnyway});
  ASSERT_EQ(Open(Path()), 0);
  // Relative names are resolved against the project's folder before being asked about.
  EXPECT_EQ(platform_.missingFiles(),
            (std::vector<std::string>{jobs_.File("gone1.tif"), "/abs/gone2.tif",
                                      jobs_.File("gone3.tif")}));
  EXPECT_EQ(Names(), (std::vector<std::string>{jobs_.File("here.tif"), jobs_.File("gone1.tif"),
                                               "/abs/gone2.tif", "/// object"}));
  ASSERT_EQ(list_[3].children.size(), 1u);
  EXPECT_EQ(list_[3].children[0].fileName, jobs_.File("gone3.tif"));
  // Finishing the open applies the file's settings.
  EXPECT_EQ(options_.working.lineScreen, 62.5);
  // All three answers were used, and no question went unanswered.
  EXPECT_EQ(platform_.pendingAnswers(), 0u);
  EXPECT_TRUE(platform_.unanswered().empty());
}

TEST_F(ProjectMissingFiles, WithoutCheckingAsksOnlyOnce) {
  // One answer covers the rest of the open, so only the first missing file is asked about.
  platform_.Answer(MissingFileChoice{MissingFileAnswer::kLoadWithoutChecking});
  ASSERT_EQ(Open(Path()), 0);
  EXPECT_EQ(platform_.missingFiles(), (std::vector<std::string>{jobs_.File("gone1.tif")}));
  EXPECT_EQ(list_.size(), 4u);
  // The frame is still loaded, unchecked.
  EXPECT_EQ(list_[3].children.size(), 1u);
  EXPECT_TRUE(platform_.unanswered().empty());
}

TEST_F(ProjectMissingFiles, SpecifyReplacesTheNameAndACancelledDialogAsksAgain) {
  platform_.Answer(MissingFileChoice{MissingFileAnswer::kSpecifyLocation});
  platform_.Answer(platform::Cancelled{});  // the open dialog: back to the question
  platform_.Answer(MissingFileChoice{MissingFileAnswer::kSpecifyLocation});
  // The chosen file replaces gone1.tif's name.
  platform_.Answer(platform::FileAnswer{{"/new/place/one.tif"}});
  // This answers the question about gone2.tif, so gone3.tif is never asked about.
  platform_.Answer(MissingFileChoice{MissingFileAnswer::kLoadWithoutChecking});
  ASSERT_EQ(Open(Path()), 0);
  // gone1.tif is asked about twice because the cancelled file dialog returns to the question.
  EXPECT_EQ(platform_.missingFiles(),
            (std::vector<std::string>{jobs_.File("gone1.tif"), jobs_.File("gone1.tif"),
                                      "/abs/gone2.tif"}));
  ASSERT_EQ(platform_.fileRequests().size(), 2u);
  // The first request uses filter 70 and picks a single file.
  EXPECT_EQ(platform_.fileRequests()[0].filterId, 70);
  EXPECT_FALSE(platform_.fileRequests()[0].multiple);
  EXPECT_EQ(Names(), (std::vector<std::string>{jobs_.File("here.tif"), "/new/place/one.tif",
                                               "/abs/gone2.tif", "/// object"}));
  EXPECT_EQ(platform_.pendingAnswers(), 0u);
}

TEST_F(ProjectMissingFiles, CancelKeepsTheRowsReadSoFarAndNotTheSettings) {
  platform_.Answer(MissingFileChoice{MissingFileAnswer::kLoadAnyway});
  // Cancelling the question about gone2.tif ends the open with 1.
  platform_.Answer(platform::Cancelled{});
  EXPECT_EQ(Open(Path()), 1);
  // Rows before the cancelled one stay in the list.
  EXPECT_EQ(Names(), (std::vector<std::string>{jobs_.File("here.tif"), jobs_.File("gone1.tif")}));
  EXPECT_TRUE(platform_.messages().empty());
  EXPECT_EQ(options_.working.lineScreen, 11.0);
  // The cancelled open shows no message, keeps the old settings and leaves no project name.
  EXPECT_EQ(projectName_, "");
}

TEST_F(ProjectMissingFiles, AFailedListRefreshEndsReadingButCompletesTheOpen) {
  platform_.Answer(MissingFileChoice{MissingFileAnswer::kLoadWithoutChecking});
  int refreshes = 0;
  auto refresh = [&](const image::ImageList& shown) {
    ++refreshes;
    // False once the shown list holds two rows, which stops the reading.
    return shown.size() < 2;
  };
  ASSERT_EQ(Open(Path(), refresh), 0);
  // Called once per row added, after the first and after the second.
  EXPECT_EQ(refreshes, 2);
  EXPECT_EQ(list_.size(), 2u);
  // The open still applies the settings, takes the name and returns 0.
  EXPECT_EQ(options_.working.lineScreen, 62.5);
  EXPECT_EQ(projectName_, Path());
}

// ---- Saving that cannot complete ----------------------------------------------

TEST_F(ProjectFileTest, ANameLongerThanTheFieldIsRefusedNotCut) {
  testing::TempFolder jobs;
  const std::string path = jobs.File("job.vpf");
  image::ImageList earlier;
  Add(earlier, Row("*a"));
  ASSERT_EQ(Save(path, earlier), 0);
  // The size of the file with one short row, for comparing after the refused save.
  const auto before = fs::file_size(path);

  // Inside the folder the stored name is relative and fits; outside it does not.
  const std::string inside = jobs.File(std::string(500, 'a') + ".tif");
  // 11 + 500 + 4 = 515 characters, past the 512-byte name field, while the inside name is stored
  // as ":*:" plus 504 characters, 507 in all.
  const std::string outside = "/elsewhere/" + std::string(500, 'b') + ".tif";
  image::ImageList fits, tooLong;
  Add(fits, Row(inside));
  Add(tooLong, Row(inside));
  Add(tooLong, Row(outside));
  // The name that fits is saved, and the earlier project is saved back so the next check compares
  // against it.
  EXPECT_EQ(Save(path, fits), 0);
  ASSERT_EQ(Save(path, earlier), 0);
  // One name that is too long refuses the whole save rather than being cut.
  EXPECT_EQ(Save(path, tooLong), 1);
  ASSERT_EQ(platform_.messages().size(), 1u);
  EXPECT_EQ(platform_.messages()[0].textId, 262);
  EXPECT_EQ(platform_.messages()[0].caption, "Error saving project");
  EXPECT_NE(platform_.messages()[0].text.find(outside), std::string::npos);
  EXPECT_EQ(fs::file_size(path), before);  // the previous project stays as it was
}

TEST_F(ProjectFileTest, AMissingFolderReportsAndWritesNothing) {
  testing::TempFolder jobs;
  image::ImageList rows;
  Add(rows, Row("*a"));
  // One path below a folder that does not exist, and one under /proc, where a file cannot be
  // created.
  for (const std::string& path : {jobs.File("no/such/job.vpf"), std::string("/proc/job.vpf")}) {
    // A fresh platform per path, so the messages of each save are counted alone.
    platform::ScriptedPlatform scripted;
    EXPECT_EQ(
        SaveProject(scripted, platform::Owner{}, path, settings_, rows, 0, recent_, projectName_),
        1);
    ASSERT_EQ(scripted.messages().size(), 1u);
    EXPECT_EQ(scripted.messages()[0].textId, 196);
    EXPECT_EQ(scripted.messages()[0].captionId, 195);
    EXPECT_EQ(scripted.messages()[0].flags, 16u);
    EXPECT_EQ(scripted.messages()[0].text,
              "Unable to save project file " + path + "!\nError opening file!");
    EXPECT_EQ(scripted.messages()[0].caption, "Error saving project");
    // recent_ takes the path even when the save fails, but the project name is kept.
    EXPECT_EQ(recent_.Entries().front(), path);
    EXPECT_EQ(projectName_, "/earlier/job.v3d");
  }
  // The save creates no folders.
  EXPECT_FALSE(fs::exists(jobs.File("no")));
}

TEST_F(ProjectFileTest, AFailedReplacementLeavesTheOldProjectAndNoTemporaryFile) {
  testing::TempFolder jobs;
  image::ImageList rows;
  Add(rows, Row("*a"));
  // A folder stands where the project goes: refused before anything is written.
  fs::create_directories(jobs.File("taken.vpf"));
  EXPECT_EQ(Save(jobs.File("taken.vpf"), rows), 1);
  ExpectOneMessage(196, 195, jobs.File("taken.vpf"));
  EXPECT_EQ(platform_.messages()[0].text,
            "Unable to save project file " + jobs.File("taken.vpf") + "!\nError opening file!");
  EXPECT_TRUE(fs::is_directory(jobs.File("taken.vpf")));
  // The directory is the only entry: no temporary file remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(jobs.path()), fs::directory_iterator()), 1);
}

TEST_F(ProjectFileTest, AFullDiskLeavesThePreviousProjectIntact) {
  testing::TempFolder jobs;
  const std::string path = jobs.File("job.vpf");
  image::ImageList small, large;
  Add(small, Row("*small"));
  // Twenty records of at least 560 bytes each make a file longer than the 4096-byte limit set
  // below.
  for (int i = 0; i < 20; ++i) Add(large, Row("*row" + std::to_string(i)));
  ASSERT_EQ(Save(path, small), 0);
  const Bytes before = ReadBytes(path);
  // Fix the file mode so the replacement attempt can be told apart from the original.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);

  // A file size limit makes the disk "full" after 4096 bytes, in a child
  // process so the limit stays there.
  auto saveWithLimit = [&] {
    // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    // Exit code 3 tells a failed setrlimit apart from a wrong save result.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::_Exit(3);
    platform::ScriptedPlatform scripted;
    int result =
        SaveProject(scripted, platform::Owner{}, path, settings_, large, 0, recent_, projectName_);
    bool reported = scripted.messages().size() == 1 && scripted.messages()[0].textId == 197;
    // Exits 0 only when the save returned 1 with exactly one message of text 197.
    std::_Exit(result == 1 && reported ? 0 : 1);
  };
  // EXPECT_EXIT runs the lambda in a child process and checks its exit code, so the size limit
  // never reaches this process.
  EXPECT_EXIT(saveWithLimit(), ::testing::ExitedWithCode(0), "");
  // The project keeps its old bytes, and no partial file remains beside it.
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(std::distance(fs::directory_iterator(jobs.path()), fs::directory_iterator()), 1);
}

TEST_F(ProjectFileTest, ReplacingAProjectKeepsItsPermissions) {
  testing::TempFolder jobs;
  const std::string path = jobs.File("job.vpf");
  image::ImageList rows;
  Add(rows, Row("*a"));
  ASSERT_EQ(Save(path, rows), 0);
  // Mode 0640 on the saved file, which the replacement must keep.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  Add(rows, Row("*b"));
  ASSERT_EQ(Save(path, rows), 0);
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A count of 2 shows the file really was replaced.
  EXPECT_EQ(U32At(ReadBytes(path), 1184), 2u);
}

// ---- The save dialog ----------------------------------------------------------

TEST_F(ProjectFileTest, TheSaveDialogOffersTheModesFilterAndTheNameWithoutExtension) {
  testing::TempFolder jobs;
  image::ImageList rows;
  struct Case {
    std::uint16_t mode;
    std::string current;
    int filter;
    const char* extension;
    std::string suggestion;
  };
  // Modes with kMode3D get filter 193 and extension v3d, the others 194 and vpf. The suggestion
  // drops only the file name's last extension, so "/x.y/job" is kept whole and "/x/job.old.vpf"
  // becomes "/x/job.old"; an empty name suggests nothing.
  const Case cases[] = {
      {kModeLenticular | kMode3D, "/x/job.v3d", 193, "v3d", "/x/job"},
      {kModeBarrier | kMode3D, "", 193, "v3d", ""},
      {kModeLenticular, "/x.y/job", 194, "vpf", "/x.y/job"},
      {kModeBarrier, "/x/job.old.vpf", 194, "vpf", "/x/job.old"},
  };
  for (const Case& c : cases) {
    platform::ScriptedPlatform scripted;
    settings_.productMode = c.mode;
    // A copy, since SaveProjectAs writes the chosen path into it.
    std::string name = c.current;
    std::string chosen = jobs.File("chosen." + std::string(c.extension));
    // The queued answer is the file the save dialog returns.
    scripted.Answer(platform::FileAnswer{{chosen}});
    ASSERT_EQ(SaveProjectAs(scripted, platform::Owner{}, settings_, rows, 0, recent_, name), 0);
    ASSERT_EQ(scripted.fileRequests().size(), 1u);
    EXPECT_EQ(scripted.fileRequests()[0].filterId, c.filter);
    EXPECT_EQ(scripted.fileRequests()[0].defaultExtension, c.extension);
    EXPECT_EQ(scripted.fileRequests()[0].suggestedName, c.suggestion);
    // The dialog asks before overwriting.
    EXPECT_TRUE(scripted.fileRequests()[0].confirmOverwrite);
    EXPECT_EQ(name, chosen);
    EXPECT_TRUE(fs::exists(chosen));
  }

  platform::ScriptedPlatform scripted;
  // A cancelled dialog saves nothing, keeps the name and the recent list, and shows no message.
  scripted.Answer(platform::Cancelled{});
  std::vector<std::string> entries = recent_.Entries();
  std::string name = "/x/job.vpf";
  EXPECT_EQ(SaveProjectAs(scripted, platform::Owner{}, settings_, rows, 0, recent_, name), 1);
  EXPECT_EQ(name, "/x/job.vpf");
  EXPECT_EQ(recent_.Entries(), entries);
  EXPECT_TRUE(scripted.messages().empty());
}

}  // namespace
}  // namespace vexa::core
