// SPDX-License-Identifier: GPL-3.0-or-later
// A loaded format plug-in: the dlopen handle in RAII and its entry points.
#pragma once

#include <memory>
#include <string>

#include "plugins/plugin_abi.h"

namespace vexa::image {

class PluginLibrary {
 public:
  /// Loads `stem`.so from `programFolder` first, then by bare name through
  /// the system's search path. nullptr when neither place has it.
  static std::shared_ptr<PluginLibrary> Load(const std::string& programFolder,
                                             const std::string& stem);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  /// Entry points; nullptr where the library lacks one.
  GetFileInformationFn getFileInformation() const { return getFileInformation_; }
  ReadGraphicFileFn readGraphicFile() const { return readGraphicFile_; }
  FreeBlockFn freeBlock() const { return freeBlock_; }
  WriteTIFFFileFn writeTiffFile() const { return writeTiffFile_; }
  /// Why the last WriteTIFFFile failed; nullptr when the library cannot say.
  WriteTIFFFileErrorFn writeTiffFileError() const { return writeTiffFileError_; }

 private:
  explicit PluginLibrary(void* handle);
  void* handle_;
  GetFileInformationFn getFileInformation_ = nullptr;
  ReadGraphicFileFn readGraphicFile_ = nullptr;
  FreeBlockFn freeBlock_ = nullptr;
  WriteTIFFFileFn writeTiffFile_ = nullptr;
  WriteTIFFFileErrorFn writeTiffFileError_ = nullptr;
};

}  // namespace vexa::image
