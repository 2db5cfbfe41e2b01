// SPDX-License-Identifier: GPL-3.0-or-later
// Every plug-in refuses a named pipe given as a picture, at once: neither the
// header nor the picture read waits for a writer that never comes.
#include <gtest/gtest.h>

#include "tests/plugins/plugin_harness.h"
#include "tests/support/fixture_images.h"
#include "tests/support/named_pipe.h"

namespace vexa::testing {
namespace {

struct PipeCase {
  const char* stem;
  const char* name;  // the pipe's name, with the extension of the format
};

class PluginNamedPipe : public ::testing::TestWithParam<PipeCase> {};

TEST_P(PluginNamedPipe, IsRefusedWithoutWaitingForAWriter) {
  Plugin plugin(GetParam().stem);
  ASSERT_TRUE(plugin.Loaded());
  TempFolder folder;
  NamedPipe pipe(folder.File(GetParam().name));
  bool gotInfo = true, gotPicture = true;
  EXPECT_TRUE(FinishesWithoutAWriter(pipe.path(), [&] {
    PluginInfo info;
    gotInfo = plugin.Info(pipe.path(), info);
  })) << "GetFileInformation waited on the pipe";
  EXPECT_TRUE(FinishesWithoutAWriter(pipe.path(), [&] {
    PluginBitmap bitmap;
    gotPicture = plugin.Read(pipe.path(), bitmap);
  })) << "ReadGraphicFile waited on the pipe";
  EXPECT_FALSE(gotInfo);
  EXPECT_FALSE(gotPicture);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PluginNamedPipe,
    ::testing::Values(PipeCase{"ixtif32", "pipe.tif"}, PipeCase{"ixgif32", "pipe.gif"},
                      PipeCase{"ixpcx32", "pipe.pcx"}, PipeCase{"ixbmp32", "pipe.bmp"},
                      PipeCase{"ixtga32", "pipe.tga"}, PipeCase{"ixpng32", "pipe.png"},
                      PipeCase{"ixjpg32", "pipe.jpg"}),
    [](const auto& info) { return std::string(info.param.stem); });

}  // namespace
}  // namespace vexa::testing
