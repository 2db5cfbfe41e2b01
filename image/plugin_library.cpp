// SPDX-License-Identifier: GPL-3.0-or-later
#include "image/plugin_library.h"

#include <dlfcn.h>

namespace vexa::image {

// programFolder is joined to the file name as it stands, so it must end with a path separator.
std::shared_ptr<PluginLibrary> PluginLibrary::Load(const std::string& programFolder,
                                                   const std::string& stem) {
  std::string file = stem + ".so";
  void* handle = nullptr;
  if (!programFolder.empty()) {
    // RTLD_NOW resolves every symbol at load, so unresolved dependencies fail here instead of at a
    // later call; RTLD_LOCAL keeps the plug-in's symbols out of later lookups.
    handle = ::dlopen((programFolder + file).c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  // A name without a slash makes dlopen use the system's library search.
  if (!handle) handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  // The object is made with new rather than make_shared because the constructor is private.
  return std::shared_ptr<PluginLibrary>(new PluginLibrary(handle));
}

PluginLibrary::PluginLibrary(void* handle) : handle_(handle) {
  // dlsym gives nullptr for an entry point the library lacks, and the getters pass that on.
  getFileInformation_ =
      reinterpret_cast<GetFileInformationFn>(::dlsym(handle_, "GetFileInformation"));
  readGraphicFile_ = reinterpret_cast<ReadGraphicFileFn>(::dlsym(handle_, "ReadGraphicFile"));
  freeBlock_ = reinterpret_cast<FreeBlockFn>(::dlsym(handle_, "FreeBlock"));
  writeTiffFile_ = reinterpret_cast<WriteTIFFFileFn>(::dlsym(handle_, "WriteTIFFFile"));
  writeTiffFileError_ =
      reinterpret_cast<WriteTIFFFileErrorFn>(::dlsym(handle_, "WriteTIFFFileError"));
}

// The entry points stop being valid here, once the last shared_ptr holder lets go.
PluginLibrary::~PluginLibrary() { ::dlclose(handle_); }

}  // namespace vexa::image
