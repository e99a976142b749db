#pragma once

// What the online service's benchmarks share: a transcription job of a three-hour recording
// created at the service as the upload dialog creates one, ready to be finished by the fake.

#include "files/CryptUtils.h"
#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/ryn/RynJob.h"

#include <cstdlib>
#include <jansson.h>
#include <memory>
#include <string>

namespace benchsupport {

/// Creates a job for `mediaPath` (three hours, 1,000 bytes, German, timestamps at paragraph
/// starts) at the service `rest` is logged in to. Null when the service refused it.
inline std::shared_ptr<RynJob> createJobAtService(KaRestClient& rest,
                                                  const std::wstring& mediaPath) {
    auto job = std::make_shared<RynJob>();
    job->setFilePath(mediaPath);
    job->setLang("de_DE");
    job->setMediaLengthSeconds(10800);
    job->setFileSize(1000);
    Crc32 crc;
    crc.update("media", 5);
    job->setChkSum(crc);
    job->setKeys(CryptUtils::createRynKeyPair());
    RynJobOptions options;
    options.setTsPlacement(RynJobOptions::TsPosition::BEGIN_OF_PARAGRAPH);
    options.setPauseType(RynJobOptions::PauseType::NONE);
    job->setOptions(options);
    json_t* body = json_object();
    json_object_set_new(body, "fileSize", json_integer(1000));
    json_object_set_new(body, "duration", json_integer(10800));
    json_object_set_new(body, "encryptionKey", json_string(job->getPubKey().c_str()));
    json_object_set_new(body, "checksum", json_integer(job->getChkSum()));
    json_object_set_new(body, "locale", json_string("de_DE"));
    json_object_set_new(body, "options", options.asJsonObject());
    char* text = json_dumps(body, JSON_COMPACT);
    json_decref(body);
    const std::string sent(text);
    free(text);
    if (!rest.resourcePost(hal::path::myuser(), hal::rel::jobs, sent))
        return nullptr;
    job->setTechnicalId(rest.getStringValue("technicalId"));
    return job;
}

} // namespace benchsupport
