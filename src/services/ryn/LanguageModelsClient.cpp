/*
 * Fetches the language models and keeps the enabled ones in the service's order. Navigation,
 * parsing and filtering run in turn, and each can end the call early. NOT_FOUND covers a false
 * return from the request, an unparsable body and a list with nothing enabled, and carries no
 * error; FAILED is kept for a null client and an HTTPException. A successful result therefore
 * holds at least one model.
 */
#include "services/ryn/LanguageModelsClient.h"

#include "services/HalLink.h"
#include "services/KaRestClient.h"
#include "services/ryn/DtoReading.h"
#include "utils/Converter.h"

#include <Poco/Net/NetException.h>
#include <jansson.h>

KaClientResult<std::vector<RynModel>, LanguageModelsGetOutcome>
LanguageModelsClient::getLanguageModels(const std::shared_ptr<KaRestClient>& client) const {
    using Result = KaClientResult<std::vector<RynModel>, LanguageModelsGetOutcome>;
    if (!client)
        return Result::err(LanguageModelsGetOutcome::FAILED, KaRestError(-1, std::string()));
    try {
        if (!client->resourceGet(HalPath{hal::rel::root, hal::rel::i18n, hal::rel::models}))
            return Result::withoutValue(LanguageModelsGetOutcome::NOT_FOUND);
    } catch (const Poco::Net::HTTPException&) {
        return Result::err(LanguageModelsGetOutcome::FAILED, dto::lastError(*client));
    }
    const std::string& body = client->getResponseString();
    json_t* parsed = json_loadb(body.data(), body.size(), 0, nullptr);
    if (parsed == nullptr)
        return Result::withoutValue(LanguageModelsGetOutcome::NOT_FOUND);
    std::vector<RynModel> models;
    const json_t* list = json_object_get(dto::objectMember(parsed, "_embedded"), "models");
    // The array test also handles an absent list: the loop is skipped and the empty result becomes
    // NOT_FOUND.
    for (std::size_t i = 0; json_is_array(list) && i < json_array_size(list); ++i) {
        const json_t* model = json_array_get(list, i);
        // A model without "enabled", or with anything but JSON true there, is left out.
        if (!json_is_object(model) || !dto::readBool(model, "enabled"))
            continue;
        models.emplace_back(Converter::str2kastr(dto::readString(model, "locale")),
                            Converter::str2kastr(dto::readString(model, "language")),
                            dto::readString(model, "modelCategory"));
    }
    // The list and its models are borrowed from this tree, so it is released only after readString
    // has copied their texts.
    json_decref(parsed);
    if (models.empty())
        return Result::withoutValue(LanguageModelsGetOutcome::NOT_FOUND);
    return Result::ok(std::move(models));
}
