#!/usr/bin/env python3
"""Writes the table, row and companion classes of the application database.

Run from the repository root after changing a table below:
    python3 app/core/database/tools/generate_tables.py
It rewrites app/core/database/korvel_tables.g.h and korvel_tables.g.cpp.
"""
import os

NOW = "NOW"
CASCADE = " ON DELETE CASCADE"


def col(sql, kind, nullable=False, default=None, constraint=None):
    return dict(sql=sql, kind=kind, nullable=nullable, default=default, constraint=constraint)


def flag(sql):
    return col(sql, "flag", default="0", constraint='CHECK ("%s" IN (0, 1))' % sql)


AUTO_ID = col("id", "integer", constraint="PRIMARY KEY AUTOINCREMENT")

# name, table class, row class, companion (None: no companion), key, columns
TABLES = [
    ("clip_events", "ClipEventsTable", "ClipEvent", "ClipEventsCompanion", ["id"], [
        col("id", "text"),
        col("timestamp", "time", default=NOW),
        col("event_type", "text"),
        col("content_type", "text"),
        col("payload", "text"),
        col("content_hash", "text", constraint="UNIQUE"),
        col("tag", "text", True),
        flag("is_archived"),
        col("article_text", "text", True),
        col("generated_summary", "text", True),
        col("extracted_keywords", "text", True),
        col("implicit_categories", "text", True),
        col("similar_clip_ids", "text", True),
        col("security_scoped_bookmark", "text", True),
        col("source_app", "text", True),
    ]),
    ("clip_search", "ClipSearchTable", "ClipSearchData", None, [], [
        col("id", "text"),
        col("payload", "text"),
        col("tag", "text", True),
        col("source_app", "text", True),
        col("extracted_keywords", "text", True),
        col("generated_summary", "text", True),
        col("article_text", "text", True),
    ]),
    ("notebooks", "NotebooksTable", "Notebook", "NotebooksCompanion", ["id"], [
        col("id", "text"),
        col("name", "text"),
        col("created_at", "time", default=NOW),
        col("updated_at", "time", default=NOW),
    ]),
    ("url_metadata", "UrlMetadataTable", "UrlMetadataData", "UrlMetadataCompanion", ["clip_id"], [
        col("clip_id", "text", constraint="REFERENCES clip_events (id)"),
        col("title", "text", True),
        col("description", "text", True),
        col("site_name", "text", True),
        col("image_url", "text", True),
        col("favicon_url", "text", True),
        col("resolved_url", "text", True),
    ]),
    ("collections", "CollectionsTable", "Collection", "CollectionsCompanion", ["id"], [
        AUTO_ID,
        col("name", "text"),
        col("color_value", "integer"),
        col("created_at", "time", default=NOW),
        col("order_index", "integer", default="0"),
    ]),
    ("collection_items", "CollectionItemsTable", "CollectionItem", "CollectionItemsCompanion",
     ["collection_id", "clip_id"], [
        col("collection_id", "integer", constraint="REFERENCES collections (id)"),
        col("clip_id", "text", constraint="REFERENCES clip_events (id)"),
    ]),
    ("user_overrides", "UserOverridesTable", "UserOverride", "UserOverridesCompanion", ["clip_id"], [
        col("clip_id", "text", constraint="REFERENCES clip_events (id)"),
        col("manual_tag", "text", True),
        col("updated_at", "time", default=NOW),
    ]),
    ("research_profiles", "ResearchProfilesTable", "ResearchProfile", "ResearchProfilesCompanion",
     ["notebook_id"], [
        col("notebook_id", "text"),
        col("domain", "text", default="''"),
        col("watchwords", "text", default="'[]'"),
        col("noise_terms", "text", default="'[]'"),
        col("compression_bias", "real", default="0.3"),
        col("term_frequency_history", "text", default="'{}'"),
    ]),
    ("folder_permissions", "FolderPermissionsTable", "FolderPermission", "FolderPermissionsCompanion",
     ["path"], [
        col("path", "text"),
        col("bookmark", "text"),
    ]),
    ("triage_cache", "TriageCacheTable", "TriageCacheData", "TriageCacheCompanion", ["id"], [
        AUTO_ID,
        col("atoms_json", "text"),
        col("graph_json", "text", True),
        col("last_updated", "time", default=NOW),
        col("latest_clip_id", "text", True),
        col("last_clip_timestamp", "time", True),
        col("schema_version", "integer", default="1"),
    ]),
    ("saved_searches", "SavedSearchesTable", "SavedSearch", "SavedSearchesCompanion", ["id"], [
        AUTO_ID,
        col("query", "text"),
        col("timestamp", "time", default=NOW),
        col("results_json", "text", True),
        col("filter_description", "text", True),
        col("collection_id", "integer", True, constraint="REFERENCES collections (id)"),
    ]),
    ("halvex_keywords", "HalvexKeywordsTable", "HalvexKeyword", "HalvexKeywordsCompanion",
     ["term", "notebook_id"], [
        col("term", "text"),
        col("frequency", "integer", default="0"),
        col("last_updated", "time", default=NOW),
        col("notebook_id", "text", default="'master_corpus'"),
    ]),
    ("halvex_connections", "HalvexConnectionsTable", "HalvexConnection", "HalvexConnectionsCompanion",
     ["term_a", "term_b"], [
        col("term_a", "text"),
        col("term_b", "text"),
        col("similarity", "real"),
        col("created_at", "time", default=NOW),
    ]),
    ("synthesis_documents", "SynthesisDocumentsTable", "SynthesisDocument", "SynthesisDocumentsCompanion",
     ["id"], [
        col("id", "text"),
        col("title", "text", default="'Untitled Synthesis'"),
        col("goal", "text", True),
        col("instructions", "text", True),
        col("view_mode", "text", default="'canvas'"),
        col("settings_json", "text", default="'{}'"),
        flag("is_pinned"),
        col("inferred_category", "text", True),
        col("relevance_score", "real", True),
        col("health_score", "integer", default="0"),
        col("content_updated_at", "time", True),
        col("metadata_updated_at", "time", True),
        col("last_opened_at", "time", True),
        col("created_at", "time", default=NOW),
        col("updated_at", "time", default=NOW),
    ]),
    ("synthesis_blocks", "SynthesisBlocksTable", "SynthesisBlock", "SynthesisBlocksCompanion", ["id"], [
        col("id", "text"),
        col("document_id", "text", constraint="REFERENCES synthesis_documents (id)" + CASCADE),
        col("type", "text"),
        col("title", "text", True),
        col("content", "text", default="''"),
        col("content_json", "text", True),
        col("metadata_json", "text", default="'{}'"),
        flag("is_collapsed"),
        col("x", "real", default="48.0"),
        col("y", "real", default="64.0"),
        col("width", "real", default="320.0"),
        col("height", "real", default="180.0"),
        col("z_index", "integer", default="0"),
        col("outline_order", "integer", default="0"),
        col("section_key", "text", True),
        flag("is_pinned"),
        col("created_at", "time", default=NOW),
        col("updated_at", "time", default=NOW),
    ]),
    ("synthesis_attachments", "SynthesisAttachmentsTable", "SynthesisAttachment", None, ["id"], [
        col("id", "text"),
        col("block_id", "text", constraint="REFERENCES synthesis_blocks (id)" + CASCADE),
        col("display_name", "text"),
        col("attachment_kind", "text"),
        col("file_type", "text", True),
        col("size_bytes", "integer", True),
        col("source_path", "text", True),
        col("source_url", "text", True),
        col("checksum", "text", True),
        col("notes", "text", True),
        col("tags_json", "text", default="'[]'"),
        col("extracted_summary", "text", True),
        col("metadata_json", "text", default="'{}'"),
        col("created_at", "time", default=NOW),
        col("updated_at", "time", default=NOW),
    ]),
    ("synthesis_exports", "SynthesisExportsTable", "SynthesisExport", "SynthesisExportsCompanion", ["id"], [
        col("id", "text"),
        col("document_id", "text", constraint="REFERENCES synthesis_documents (id)" + CASCADE),
        col("format", "text"),
        col("file_path", "text"),
        col("metadata_json", "text", default="'{}'"),
        col("created_at", "time", default=NOW),
    ]),
    ("synthesis_send_history", "SynthesisSendHistoryTable", "SynthesisSendHistoryData", None, ["id"], [
        col("id", "text"),
        col("document_id", "text", constraint="REFERENCES synthesis_documents (id)" + CASCADE),
        col("target_id", "text", True),
        flag("copied"),
        flag("launched"),
        flag("fallback_used"),
        col("error_message", "text", True),
        col("payload_size", "integer", default="0"),
        col("created_at", "time", default=NOW),
    ]),
]

CPP_TYPE = {"text": "QString", "integer": "qint64", "real": "double", "flag": "bool", "time": "QDateTime"}
KIND = {k: "ColumnKind::" + k for k in CPP_TYPE}


def camel(sql):
    parts = sql.split("_")
    return parts[0] + "".join(p[:1].upper() + p[1:] for p in parts[1:])


def field_type(c):
    t = CPP_TYPE[c["kind"]]
    return "std::optional<%s>" % t if c["nullable"] else t


def is_auto(c):
    return c["constraint"] == "PRIMARY KEY AUTOINCREMENT"


def required(c):
    return not c["nullable"] and c["default"] is None and not is_auto(c)


def cstr(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def default_expr(c):
    if c["default"] is None:
        return "QString()"
    if c["default"] == NOW:
        return "QString::fromLatin1(kCurrentTimeDefault)"
    return "QStringLiteral(%s)" % cstr(c["default"])


def header():
    out = ["// Generated by app/core/database/tools/generate_tables.py; do not edit by hand.",
           "#pragma once", "",
           "#include <QDateTime>", "#include <QString>", "", "#include <optional>", "",
           '#include "core/database/table_layer.h"', '#include "core/utils/json.h"', "",
           "namespace korvel {", ""]
    for t in TABLES:
        out.append("class %s;" % t[1])
    out.append("")
    for name, table_cls, row_cls, comp_cls, key, cols in TABLES:
        out.append("// ---- %s ----" % name)
        out.append("")
        out.append("struct %s {" % row_cls)
        out.append("  using Table = %s;" % table_cls)
        for c in cols:
            out.append("  %s %s{};" % (field_type(c), camel(c["sql"])))
        out.append("")
        out.append("  // Column name to value in column order; null optional fields are left out.")
        out.append("  ColumnMap toColumns() const;")
        out.append("  OrderedJson toJson() const;")
        if row_cls == "ClipEvent":
            out.append("  // Reads the JSON form back; throws on a missing mandatory field or a wrong type.")
            out.append("  static ClipEvent fromJson(const OrderedJson& json);")
        out.append("  QString toString() const;")
        out.append("  bool operator==(const %s&) const = default;" % row_cls)
        out.append("};")
        out.append("")
        out.append("// A hash over every field, in column order.")
        out.append("size_t qHash(const %s& row, size_t seed = 0);" % row_cls)
        out.append("")
        if comp_cls:
            has_rowid = not any(is_auto(c) for c in cols)
            out.append("struct %s {" % comp_cls)
            out.append("  using Table = %s;" % table_cls)
            for c in cols:
                out.append("  Value<%s> %s{};" % (CPP_TYPE[c["kind"]], camel(c["sql"])))
            if has_rowid:
                out.append("  Value<qint64> rowid{};")
            out.append("")
            req = [c for c in cols if required(c)]
            args = ", ".join("%s %s" % ("const " + CPP_TYPE[c["kind"]] + "&" if c["kind"] in ("text", "time") else CPP_TYPE[c["kind"]], camel(c["sql"])) for c in req)
            out.append("  // The insert form: the required columns as plain values, the rest absent.")
            out.append("  static %s insert(%s);" % (comp_cls, args))
            out.append("  ColumnMap toColumns() const;")
            out.append("  QString toString() const;")
            out.append("  bool operator==(const %s&) const = default;" % comp_cls)
            out.append("};")
            out.append("")
        out.append("class %s final : public TableInfo {" % table_cls)
        out.append(" public:")
        out.append("  using Row = %s;" % row_cls)
        if comp_cls:
            out.append("  using Companion = %s;" % comp_cls)
        out.append("  static const %s& instance();" % table_cls)
        out.append("  %s map(const SqlRow& row, const QString& tablePrefix = QString()) const;" % row_cls)
        out.append("")
        out.append(" private:")
        out.append("  %s();" % table_cls)
        out.append("};")
        out.append("")
    out.append("}  // namespace korvel")
    out.append("")
    return "\n".join(out)


def source():
    out = ["// Generated by app/core/database/tools/generate_tables.py; do not edit by hand.",
           '#include "core/database/korvel_tables.g.h"', "", "namespace korvel {", ""]
    for name, table_cls, row_cls, comp_cls, key, cols in TABLES:
        out.append("// ---- %s ----" % name)
        out.append("")
        out.append("ColumnMap %s::toColumns() const {" % row_cls)
        out.append("  ColumnMap m;")
        out.append("  m.reserve(%d);" % len(cols))
        for c in cols:
            out.append('  putField(m, "%s", %s);' % (c["sql"], camel(c["sql"])))
        out.append("  return m;")
        out.append("}")
        out.append("")
        out.append("OrderedJson %s::toJson() const {" % row_cls)
        out.append("  OrderedJson j = OrderedJson::object();")
        for c in cols:
            f = camel(c["sql"])
            out.append('  j["%s"] = jsonOf(%s);' % (f, f))
        out.append("  return j;")
        out.append("}")
        out.append("")
        out.append("size_t qHash(const %s& row, size_t seed) {" % row_cls)
        out.append("  size_t h = seed;")
        for c in cols:
            out.append("  h = hashCombine(h, hashField(row.%s));" % camel(c["sql"]))
        out.append("  return h;")
        out.append("}")
        out.append("")
        out.append("QString %s::toString() const {" % row_cls)
        pieces = " + QStringLiteral(\", \") + ".join('QStringLiteral("%s: ") + textOf(%s)' % (camel(c["sql"]), camel(c["sql"])) for c in cols)
        out.append('  return QStringLiteral("%s(") + %s + QStringLiteral(")");' % (row_cls, pieces))
        out.append("}")
        out.append("")
        if comp_cls:
            has_rowid = not any(is_auto(c) for c in cols)
            req = [c for c in cols if required(c)]
            args = ", ".join("%s %s" % ("const " + CPP_TYPE[c["kind"]] + "&" if c["kind"] in ("text", "time") else CPP_TYPE[c["kind"]], camel(c["sql"])) for c in req)
            out.append("%s %s::insert(%s) {" % (comp_cls, comp_cls, args))
            out.append("  %s c;" % comp_cls)
            for c in req:
                out.append("  c.%s = %s;" % (camel(c["sql"]), camel(c["sql"])))
            out.append("  return c;")
            out.append("}")
            out.append("")
            out.append("ColumnMap %s::toColumns() const {" % comp_cls)
            out.append("  ColumnMap m;")
            for c in cols:
                out.append('  putIfPresent(m, "%s", %s);' % (c["sql"], camel(c["sql"])))
            if has_rowid:
                out.append('  putIfPresent(m, "rowid", rowid);')
            out.append("  return m;")
            out.append("}")
            out.append("")
            out.append("QString %s::toString() const {" % comp_cls)
            names = [camel(c["sql"]) for c in cols] + (["rowid"] if has_rowid else [])
            pieces = " + QStringLiteral(\", \") + ".join('QStringLiteral("%s: ") + textOfValue(%s)' % (n, n) for n in names)
            out.append('  return QStringLiteral("%s(") + %s + QStringLiteral(")");' % (comp_cls, pieces))
            out.append("}")
            out.append("")
        out.append("%s::%s()" % (table_cls, table_cls))
        out.append('    : TableInfo(QStringLiteral("%s"),' % name)
        out.append("                {")
        for c in cols:
            out.append('                    ColumnDefinition{QStringLiteral("%s"), QStringLiteral("%s"), %s, %s, %s, %s, %s, QStringLiteral("%s")},' % (
                c["sql"], name, "true" if c["nullable"] else "false", KIND[c["kind"]], default_expr(c),
                "QStringLiteral(%s)" % cstr(c["constraint"]) if c["constraint"] else "QString()",
                "true" if is_auto(c) else "false", camel(c["sql"])))
        out.append("                },")
        out.append("                {%s}) {}" % ", ".join('QStringLiteral("%s")' % k for k in key))
        out.append("")
        out.append("const %s& %s::instance() {" % (table_cls, table_cls))
        out.append("  static const %s table;" % table_cls)
        out.append("  return table;")
        out.append("}")
        out.append("")
        out.append("%s %s::map(const SqlRow& row, const QString& tablePrefix) const {" % (row_cls, table_cls))
        out.append("  %s r;" % row_cls)
        for c in cols:
            t = CPP_TYPE[c["kind"]]
            if c["nullable"]:
                out.append('  r.%s = readOptional<%s>(row, tablePrefix, "%s");' % (camel(c["sql"]), t, c["sql"]))
            else:
                out.append('  r.%s = readRequired<%s>(row, tablePrefix, "%s", "%s");' % (camel(c["sql"]), t, name, c["sql"]))
        out.append("  return r;")
        out.append("}")
        out.append("")
    out.append("}  // namespace korvel")
    out.append("")
    return "\n".join(out)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.dirname(here)
    with open(os.path.join(target, "korvel_tables.g.h"), "w") as f:
        f.write(header())
    with open(os.path.join(target, "korvel_tables.g.cpp"), "w") as f:
        f.write(source())


if __name__ == "__main__":
    main()
