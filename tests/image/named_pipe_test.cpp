// SPDX-License-Identifier: GPL-3.0-or-later
// A named pipe given where a picture is expected is refused by every reader
// of the program at once: header, whole picture, rows and record.
#include <gtest/gtest.h>

#include "image/format_plugins.h"
#include "image/jpeg/jpeg_row_reader.h"
#include "image/png/png_row_reader.h"
#include "image/process_record.h"
#include "image/raster_image.h"
#include "image/tiff/tiff_row_reader.h"
#include "platform/scripted/scripted_platform.h"
#include "tests/support/fixture_images.h"
#include "tests/support/named_pipe.h"

namespace vexa::image {
namespace {

using testing::FinishesWithoutAWriter;
using testing::NamedPipe;
using testing::TempFolder;

// Creates a named pipe with a picture extension in a temporary folder and checks that each way the
// program reads an input returns promptly with a failure instead of blocking on it. The fixture
// members are built in declaration order, so the folder exists before the pipe is made inside it,
// and the scripted platform exists before the plugins that take it. Each test parameter is a file
// name whose extension picks the format the readers are expected to try.
class NamedPipeInput : public ::testing::TestWithParam<const char*> {
 protected:
  TempFolder folder_;
  NamedPipe pipe_{folder_.File(GetParam())};
  platform::ScriptedPlatform platform_;
  FormatPlugins plugins_{platform_, std::string(VEXA_BIN_DIR) + "/"};
};

TEST_P(NamedPipeInput, EveryReaderRefusesItWithoutWaiting) {
  const std::string& path = pipe_.path();
  // Each result starts at a value other than the one expected, so a check can only pass if the
  // call inside its lambda actually assigned it.
  int header = 0, stream = 0, picture = 0, record = 0;
  std::uint64_t footprint = 1;
  // Opening a pipe for reading blocks until a writer appears, and none ever does, so a reader that
  // opened it would hang; each call therefore runs inside FinishesWithoutAWriter, and its result
  // is checked only after all five have returned.
  EXPECT_TRUE(FinishesWithoutAWriter(path, [&] {
    RasterImage row;
    row.fileName = path;
    header = row.ReadHeader(plugins_);
  })) << "ReadHeader";
  EXPECT_TRUE(FinishesWithoutAWriter(path, [&] {
    RasterImage row;
    row.fileName = path;
    footprint = row.MemoryFootprint(plugins_, true);
  })) << "MemoryFootprint";
  EXPECT_TRUE(FinishesWithoutAWriter(path, [&] {
    RasterImage row;
    row.fileName = path;
    stream = row.OpenStream(plugins_);
  })) << "OpenStream";
  EXPECT_TRUE(FinishesWithoutAWriter(path, [&] {
    RasterImage row;
    row.fileName = path;
    picture = row.LoadPicture(plugins_);
  })) << "LoadPicture";
  EXPECT_TRUE(FinishesWithoutAWriter(path, [&] {
    std::string text;
    record = ReadRecordText(path, text);
  })) << "ReadRecordText";
  EXPECT_EQ(header, 1);
  EXPECT_EQ(footprint, 0u);
  EXPECT_EQ(stream, 1);
  EXPECT_EQ(picture, 1);
  EXPECT_EQ(record, 1);
}

INSTANTIATE_TEST_SUITE_P(Formats, NamedPipeInput,
                         ::testing::Values("pipe.tif", "pipe.png", "pipe.jpg", "pipe.bmp"),
                         [](const auto& info) { return std::string(info.param).substr(5); });

TEST(NamedPipeRows, TheRowReadersSayWhy) {
  TempFolder folder;
  for (const char* name : {"pipe.tif", "pipe.png", "pipe.jpg"}) {
    NamedPipe pipe(folder.File(name));
    std::string error;
    bool opened = true;
    EXPECT_TRUE(FinishesWithoutAWriter(pipe.path(), [&] {
      // The sixth character of the name is the first letter of its extension: t picks the TIFF
      // reader, p the PNG one, and anything else the JPEG one.
      switch (name[5]) {
        case 't': opened = TiffRowReader::Open(pipe.path(), error) != nullptr; break;
        case 'p': opened = PngRowReader::Open(pipe.path(), error) != nullptr; break;
        default: opened = JpegRowReader::Open(pipe.path(), error) != nullptr; break;
      }
    })) << name;
    EXPECT_FALSE(opened) << name;
    // Refusing is not enough: the error text must also say that the path is not a regular file.
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << name << ": " << error;
  }
}

}  // namespace
}  // namespace vexa::image
