#pragma once

#include "FakeService.h"

#include <filesystem>
#include <memory>
#include <string>

namespace katest {

/// A fake online service on ephemeral ports (its certificates in `workFolder`) with one verified
/// user whose terms are valid.
inline std::unique_ptr<kafake::FakeService> fakeWithUser(const std::filesystem::path& workFolder,
                                                         const std::string& email,
                                                         const std::string& password,
                                                         bool secondHttp = false) {
    kafake::Options options;
    options.workFolder = workFolder;
    options.secondHttp = secondHttp;
    auto fake = std::make_unique<kafake::FakeService>(options);
    kafake::Account account;
    account.email = email;
    account.password = password;
    fake->addAccount(account);
    return fake;
}

} // namespace katest
