#pragma once

#include <memory>
#include <string>

#include "platform/backend/headless/headless_backend.h"

// Gives each test a fresh application on the headless backend and a private temporary
// directory, and restores both afterwards.
class THeadlessApp {
 public:
  THeadlessApp();
  ~THeadlessApp();
  THeadlessBackend& Backend() { return *backend_; }
  const std::string& TempDir() const { return tempDir_; }

 private:
  THeadlessBackend* backend_;
  std::string tempDir_;
  std::string oldTmpdir_;
  bool hadTmpdir_ = false;
};

std::string ReadSourceFile(const std::string& relativePath);
