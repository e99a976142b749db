#pragma once

#include "services/DTOMapper.h"

#include <optional>
#include <string>
#include <vector>

/// The postal address of the signed-in account, with its "self" link. Seven strings; a member of
/// another JSON type reads as empty. Compared by the seven strings, links ignored.
class AddressDto : public DTOMapper<AddressDto> {
public:
    std::string street1;
    std::string street2;
    std::string zipCode;
    std::string state;
    std::string country;
    std::string city;
    std::string organization;

    void deserializeJson(const json_t* value) override;
    /// The seven keys in their fixed order, empty members as empty strings; no links.
    std::string serialize() const override;

    bool operator==(const AddressDto& other) const;
    bool operator!=(const AddressDto& other) const { return !(*this == other); }
};

/// The account's address collection, in the service's order.
class AddressesDto : public DTOMapper<AddressesDto> {
public:
    std::vector<AddressDto> addresses;

    /// From "_embedded"."addresses" when that is an array, else from a top-level "addresses"
    /// array; each address keeps its element's links. Replaces an earlier list.
    void deserializeJson(const json_t* value) override;
    std::string serialize() const override;

    /// The "self" link of the first address; empty without addresses or without that link.
    std::optional<std::string> firstAddressSelf() const;
};
