/*
 * Copies one JSON object into a flat balance record, looking up each field by its key.
 */
#include "backend/LoyaltyBalance.h"

namespace ORVETH::OV {

LoyaltyBalance::LoyaltyBalance(const sp::JsonNode& node) {
    id = node["id"].asInt();
    email = node["email"].asText();
    coins = node["coins"].asInt();
    created_at = node["created_at"].asText();
    updated_at = node["updated_at"].asText();
}

}  // namespace ORVETH::OV
