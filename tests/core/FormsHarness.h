#pragma once
// A browser session with the program's session module for the forms tests of the core services:
// a start folder of its own (with an "imgs" folder of button pictures), the session logged in
// as user 1, and the test driver that plays the browser.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/CoreSession.h"
#include "library/T11.h"
#include "platform/web/TestDriver.h"
#include "shell/MainModule.h"

struct FormsHarness {
  explicit FormsHarness(bool Arabic = false) {
    std::filesystem::create_directories(start / "files");
    std::filesystem::create_directories(start / "imgs");
    // Every picture but "Delete2.bmp", each with bytes of its own so that tests tell them apart.
    for (const char* Name : {"Up", "Down", "Edit", "add", "OK2", "cancel", "save", "Exit", "Search", "Print", "Refresh",
                             "First", "Prev", "Next", "Last", "select"})
      std::ofstream(start / "imgs" / (std::string(Name) + ".bmp"), std::ios::binary) << "BM" << Name;
    InitT11Paths((start / "MorvanellWeb").string());
    RegisterMainModule(app);
    ui = std::make_unique<web::TestDriver>(app, web::SessionOptions{"127.0.0.1", (start / "cache").string()});
    module().RTL = Arabic;
    module().UserInfo.User_id = 1;
    module().DatabasePath = (start / "files").string() + "/";
  }
  ~FormsHarness() {
    ui.reset();
    std::filesystem::remove_all(start);
  }
  TUniMainModule& module() { return *dynamic_cast<TUniMainModule*>(ui->session().module()); }
  TCoreSession& core() { return module(); }
  std::string image(const std::string& Name) { return (start / "imgs" / Name).string(); }

  static inline int counter = 0;
  std::filesystem::path start =
      std::filesystem::temp_directory_path() / ("forms-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
  web::Application app;
  std::unique_ptr<web::TestDriver> ui;
};
