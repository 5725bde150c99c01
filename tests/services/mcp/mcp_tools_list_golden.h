// The tools/list catalogue typed by hand from the tool table: names, descriptions, schemas and
// their key order, as an assistant must see them.
#pragma once

namespace qv::test {

// Holds the expected tool catalogue as one raw JSON array of thirteen objects, so a test can set a
// server's answer against text that no production code generated. Array order and key order are
// part of the value, and a parser that sorts keys would lose the second. The first six tools take
// no idempotency_key, while the seven from add_app on require one. In manage_tag only action and
// idempotency_key are required, so the schema itself does not tie confirmation to a delete, unlike
// delete_keywords. The literal begins and ends with a newline, which matters to a byte comparison
// but not to a parse.
inline constexpr const char* kMcpToolsListGolden = R"json(
[
  {
    "name": "list_apps",
    "description": "Lists apps in the current portfolio.",
    "inputSchema": {
      "type": "object",
      "properties": {
        "limit": {"type": "integer", "minimum": 1, "maximum": 100},
        "offset": {"type": "integer", "minimum": 0}
      }
    }
  },
  {
    "name": "get_app_keywords",
    "description": "Lists tracked keywords for an app.",
    "inputSchema": {
      "type": "object",
      "required": ["app_uuid"],
      "properties": {
        "app_uuid": {"type": "string"},
        "limit": {"type": "integer", "minimum": 1, "maximum": 100}
      }
    }
  },
  {
    "name": "search_rankings",
    "description": "Reads ranking history.",
    "inputSchema": {
      "type": "object",
      "required": ["context_uuid"],
      "properties": {
        "context_uuid": {"type": "string"},
        "keyword_uuids": {"type": "array", "maxItems": 8, "items": {"type": "string"}}
      }
    }
  },
  {
    "name": "get_app_ratings",
    "description": "Reads rating history for one market context.",
    "inputSchema": {
      "type": "object",
      "required": ["context_uuid"],
      "properties": {
        "context_uuid": {"type": "string"},
        "storefront": {"type": "string"}
      }
    }
  },
  {
    "name": "search_app_store",
    "description": "Searches the App Store catalog.",
    "inputSchema": {
      "type": "object",
      "required": ["query", "storefront"],
      "properties": {
        "query": {"type": "string"},
        "storefront": {"type": "string"},
        "platform": {"type": "string"}
      }
    }
  },
  {
    "name": "get_keyword_suggestions",
    "description": "Lists keyword suggestions.",
    "inputSchema": {
      "type": "object",
      "required": ["context_uuid", "source_app_uuid"],
      "properties": {
        "context_uuid": {"type": "string"},
        "source_app_uuid": {"type": "string"},
        "limit": {"type": "integer", "minimum": 1, "maximum": 100}
      }
    }
  },
  {
    "name": "add_app",
    "description": "Adds an App Store app to the current user portfolio.",
    "inputSchema": {
      "type": "object",
      "required": ["store_app_id", "storefront", "idempotency_key"],
      "properties": {
        "store_app_id": {"type": "string"},
        "storefront": {"type": "string"},
        "platform": {"type": "string"},
        "folder_uuid": {"type": ["string", "null"]},
        "idempotency_key": {"type": "string"}
      }
    }
  },
  {
    "name": "add_keywords",
    "description": "Adds up to 100 keywords to one private market context.",
    "inputSchema": {
      "type": "object",
      "required": ["context_uuid", "keywords", "idempotency_key"],
      "properties": {
        "context_uuid": {"type": "string"},
        "keywords": {"type": "array", "minItems": 1, "maxItems": 100, "items": {"type": "string"}},
        "idempotency_key": {"type": "string"}
      }
    }
  },
  {
    "name": "delete_keywords",
    "description": "Deletes private tracked keywords after explicit confirmation.",
    "inputSchema": {
      "type": "object",
      "required": ["keyword_uuids", "confirmation", "idempotency_key"],
      "properties": {
        "keyword_uuids": {"type": "array", "minItems": 1, "maxItems": 100, "items": {"type": "string"}},
        "confirmation": {"type": "string", "enum": ["DELETE"]},
        "idempotency_key": {"type": "string"}
      }
    }
  },
  {
    "name": "set_keyword_note",
    "description": "Updates a private keyword note using optimistic concurrency.",
    "inputSchema": {
      "type": "object",
      "required": ["keyword_uuid", "expected_updated_at", "idempotency_key"],
      "properties": {
        "keyword_uuid": {"type": "string"},
        "note": {"type": ["string", "null"], "maxLength": 4000},
        "expected_updated_at": {"type": "string"},
        "idempotency_key": {"type": "string"}
      }
    }
  },
  {
    "name": "set_keyword_tag",
    "description": "Assigns or removes a private tag from tracked keywords.",
    "inputSchema": {
      "type": "object",
      "required": ["tag_uuid", "keyword_uuids", "assign", "idempotency_key"],
      "properties": {
        "tag_uuid": {"type": "string"},
        "keyword_uuids": {"type": "array", "minItems": 1, "maxItems": 100, "items": {"type": "string"}},
        "assign": {"type": "boolean"},
        "idempotency_key": {"type": "string"}
      }
    }
  },
  {
    "name": "manage_tag",
    "description": "Creates, updates or explicitly deletes a private tag.",
    "inputSchema": {
      "type": "object",
      "required": ["action", "idempotency_key"],
      "properties": {
        "action": {"type": "string", "enum": ["create", "update", "delete"]},
        "tag_uuid": {"type": "string"},
        "name": {"type": "string", "maxLength": 64},
        "color": {"type": "string"},
        "confirmation": {"type": "string", "enum": ["DELETE"]},
        "idempotency_key": {"type": "string"}
      }
    }
  },
  {
    "name": "extract_competitors_keywords",
    "description": "Extracts paginated keyword candidates from one competitor.",
    "inputSchema": {
      "type": "object",
      "required": ["tracked_keyword_uuid", "source_app_uuid", "idempotency_key"],
      "properties": {
        "tracked_keyword_uuid": {"type": "string"},
        "source_app_uuid": {"type": "string"},
        "page_size": {"type": "integer", "minimum": 1, "maximum": 100},
        "idempotency_key": {"type": "string"}
      }
    }
  }
]
)json";

}  // namespace qv::test
