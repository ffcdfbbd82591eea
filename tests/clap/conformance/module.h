// A .clap file loaded as a host loads it: the library opened with every
// symbol bound at once, and its exported clap_entry record found by name.
#pragma once

#include <string>

#include "clap/entry.h"

namespace conformance {

class ClapModule {
 public:
  explicit ClapModule(std::string path);
  ~ClapModule();
  ClapModule(const ClapModule&) = delete;
  ClapModule& operator=(const ClapModule&) = delete;

  const std::string& path() const { return path_; }
  // Why the library or its entry could not be had; empty when both are there.
  const std::string& error() const { return error_; }
  const clap::PluginEntry* entry() const { return entry_; }

 private:
  std::string path_;
  std::string error_;
  void* handle_ = nullptr;
  const clap::PluginEntry* entry_ = nullptr;
};

}  // namespace conformance
