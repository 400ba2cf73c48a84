/*
 * Maps a path, file name or web address to a preview spec, a kind with an optional language id and
 * flags, out of constant tables. normalizedPreviewPath first reduces the input to a plain path
 * with forward slashes; the lookups then lower-case it and try compound suffixes, whole base names
 * and the last extension, in that order, and the first hit wins. The specs are static constants,
 * so the pointers handed out stay valid for the whole run and are not the caller's to free. Names
 * and extensions are looked up in hashes built on first use, while the listing functions walk the
 * tables and keep their order.
 */
#include "core/utils/preview_registry.h"

#include <QHash>
#include <QUrl>

#include <array>

namespace korvel {
namespace {

// ---- Extension table (keys without the dot, in their fixed order) ----

constexpr FilePreviewSpec kText{PreviewKind::text, nullptr, nullptr, false, false};
// A constant's name gives the kind and, after an underscore, the language id; "_S" marks a spec
// whose fourth field is true and "_E" one whose fifth field is true. Table entries share these
// constants by pointer, so a change to one reaches each extension or name that points at it.
constexpr FilePreviewSpec kOfficeDocument{PreviewKind::officeDocument, nullptr, nullptr, false, false};
constexpr FilePreviewSpec kMarkdown_markdown{PreviewKind::markdown, "markdown", nullptr, false, false};
constexpr FilePreviewSpec kCode_dart{PreviewKind::code, "dart", nullptr, false, false};
constexpr FilePreviewSpec kCode_python{PreviewKind::code, "python", nullptr, false, false};
constexpr FilePreviewSpec kCode_javascript{PreviewKind::code, "javascript", nullptr, false, false};
constexpr FilePreviewSpec kCode_typescript{PreviewKind::code, "typescript", nullptr, false, false};
constexpr FilePreviewSpec kCode_xml{PreviewKind::code, "xml", nullptr, false, false};
constexpr FilePreviewSpec kCode_swift{PreviewKind::code, "swift", nullptr, false, false};
constexpr FilePreviewSpec kCode_kotlin{PreviewKind::code, "kotlin", nullptr, false, false};
constexpr FilePreviewSpec kCode_java{PreviewKind::code, "java", nullptr, false, false};
constexpr FilePreviewSpec kCode_scala{PreviewKind::code, "scala", nullptr, false, false};
constexpr FilePreviewSpec kCode_groovy{PreviewKind::code, "groovy", nullptr, false, false};
// The language id does not settle the kind: "build.gradle" is config and "tool.groovy" is code,
// though both carry "groovy".
constexpr FilePreviewSpec kConfig_groovy{PreviewKind::config, "groovy", nullptr, false, false};
constexpr FilePreviewSpec kCode_clojure{PreviewKind::code, "clojure", nullptr, false, false};
constexpr FilePreviewSpec kCode_go{PreviewKind::code, "go", nullptr, false, false};
constexpr FilePreviewSpec kCode_rust{PreviewKind::code, "rust", nullptr, false, false};
// Without a language id, as for "zig" or "bat": code that reads languageId has to expect null,
// here and in the other specs that leave it out.
constexpr FilePreviewSpec kCode{PreviewKind::code, nullptr, nullptr, false, false};
constexpr FilePreviewSpec kCode_c{PreviewKind::code, "c", nullptr, false, false};
constexpr FilePreviewSpec kCode_cpp{PreviewKind::code, "cpp", nullptr, false, false};
constexpr FilePreviewSpec kCode_cs{PreviewKind::code, "cs", nullptr, false, false};
constexpr FilePreviewSpec kCode_vbscript{PreviewKind::code, "vbscript", nullptr, false, false};
constexpr FilePreviewSpec kCode_ruby{PreviewKind::code, "ruby", nullptr, false, false};
constexpr FilePreviewSpec kCode_php{PreviewKind::code, "php", nullptr, false, false};
constexpr FilePreviewSpec kCode_perl{PreviewKind::code, "perl", nullptr, false, false};
constexpr FilePreviewSpec kCode_bash{PreviewKind::code, "bash", nullptr, false, false};
constexpr FilePreviewSpec kCode_powershell{PreviewKind::code, "powershell", nullptr, false, false};
constexpr FilePreviewSpec kCode_lua{PreviewKind::code, "lua", nullptr, false, false};
constexpr FilePreviewSpec kCode_r{PreviewKind::code, "r", nullptr, false, false};
constexpr FilePreviewSpec kCode_tcl{PreviewKind::code, "tcl", nullptr, false, false};
constexpr FilePreviewSpec kCode_awk{PreviewKind::code, "awk", nullptr, false, false};
constexpr FilePreviewSpec kCode_sed{PreviewKind::code, "sed", nullptr, false, false};
constexpr FilePreviewSpec kCode_elixir{PreviewKind::code, "elixir", nullptr, false, false};
constexpr FilePreviewSpec kCode_haskell{PreviewKind::code, "haskell", nullptr, false, false};
constexpr FilePreviewSpec kConfig_yaml{PreviewKind::config, "yaml", nullptr, false, false};
constexpr FilePreviewSpec kConfig_ini{PreviewKind::config, "ini", nullptr, false, false};
constexpr FilePreviewSpec kConfig_toml{PreviewKind::config, "toml", nullptr, false, false};
constexpr FilePreviewSpec kCode_verilog{PreviewKind::code, "verilog", nullptr, false, false};
constexpr FilePreviewSpec kConfig_bash{PreviewKind::config, "bash", nullptr, false, false};
constexpr FilePreviewSpec kConfig_hcl{PreviewKind::config, "hcl", nullptr, false, false};
constexpr FilePreviewSpec kConfig_xml{PreviewKind::config, "xml", nullptr, false, false};
constexpr FilePreviewSpec kConfig{PreviewKind::config, nullptr, nullptr, false, false};
constexpr FilePreviewSpec kConfig_cmake{PreviewKind::config, "cmake", nullptr, false, false};
constexpr FilePreviewSpec kConfig_makefile{PreviewKind::config, "makefile", nullptr, false, false};
constexpr FilePreviewSpec kCode_graphql{PreviewKind::code, "graphql", nullptr, false, false};
constexpr FilePreviewSpec kCode_protobuf{PreviewKind::code, "protobuf", nullptr, false, false};
constexpr FilePreviewSpec kJson_json{PreviewKind::json, "json", nullptr, false, false};
constexpr FilePreviewSpec kMarkup_xml{PreviewKind::markup, "xml", nullptr, false, false};
constexpr FilePreviewSpec kMarkup{PreviewKind::markup, nullptr, nullptr, false, false};
constexpr FilePreviewSpec kCode_diff{PreviewKind::code, "diff", nullptr, false, false};
// Map data written as JSON keeps the "json" language id but gets the geo kind, so "geojson" and
// "topojson" files are not listed among the json kind.
constexpr FilePreviewSpec kGeo_json{PreviewKind::geo, "json", nullptr, false, false};
constexpr FilePreviewSpec kNotebook_json{PreviewKind::notebook, "json", nullptr, false, false};
constexpr FilePreviewSpec kTable{PreviewKind::table, nullptr, nullptr, false, false};
// Line-by-line JSON ("jsonl", "ndjson") counts as a table, while a plain "json" file has the json
// kind.
constexpr FilePreviewSpec kTable_json{PreviewKind::table, "json", nullptr, false, false};
constexpr FilePreviewSpec kDatabase_sql{PreviewKind::database, "sql", nullptr, false, false};
constexpr FilePreviewSpec kDatabase{PreviewKind::database, nullptr, nullptr, false, false};
constexpr FilePreviewSpec kDatabase_E{PreviewKind::database, nullptr, nullptr, false, true};
constexpr FilePreviewSpec kLog{PreviewKind::log, nullptr, nullptr, false, false};
// The one spec here with a MIME type in its third field; "xps", "oxps" and "djvu" share the pdf
// kind through kPdf_E, which has none.
constexpr FilePreviewSpec kPdf{PreviewKind::pdf, nullptr, "application/pdf", false, false};
constexpr FilePreviewSpec kPdf_E{PreviewKind::pdf, nullptr, nullptr, false, true};
constexpr FilePreviewSpec kOfficeDocument_E{PreviewKind::officeDocument, nullptr, nullptr, false, true};
constexpr FilePreviewSpec kSpreadsheet{PreviewKind::spreadsheet, nullptr, nullptr, false, false};
constexpr FilePreviewSpec kSpreadsheet_E{PreviewKind::spreadsheet, nullptr, nullptr, false, true};
constexpr FilePreviewSpec kPresentation{PreviewKind::presentation, nullptr, nullptr, false, false};
constexpr FilePreviewSpec kPresentation_E{PreviewKind::presentation, nullptr, nullptr, false, true};
constexpr FilePreviewSpec kEbook{PreviewKind::ebook, nullptr, nullptr, false, false};
constexpr FilePreviewSpec kImage{PreviewKind::image, nullptr, nullptr, false, false};
// An "svg" is an image that also has a language id, since its source is XML.
constexpr FilePreviewSpec kImage_xml{PreviewKind::image, "xml", nullptr, false, false};
constexpr FilePreviewSpec kVectorDesign_E{PreviewKind::vectorDesign, nullptr, nullptr, false, true};
constexpr FilePreviewSpec kImage_E{PreviewKind::image, nullptr, nullptr, false, true};
constexpr FilePreviewSpec kAudio{PreviewKind::audio, nullptr, nullptr, false, false};
constexpr FilePreviewSpec kVideo{PreviewKind::video, nullptr, nullptr, false, false};
constexpr FilePreviewSpec kArchive{PreviewKind::archive, nullptr, nullptr, false, false};
constexpr FilePreviewSpec kPackage{PreviewKind::package, nullptr, nullptr, false, false};
constexpr FilePreviewSpec kPackage_S{PreviewKind::package, nullptr, nullptr, true, false};
constexpr FilePreviewSpec kDiskImage_E{PreviewKind::diskImage, nullptr, nullptr, false, true};
constexpr FilePreviewSpec kExecutable_S{PreviewKind::executable, nullptr, nullptr, true, false};
constexpr FilePreviewSpec kBinary_E{PreviewKind::binary, nullptr, nullptr, false, true};
constexpr FilePreviewSpec kEmail{PreviewKind::email, nullptr, nullptr, false, false};
constexpr FilePreviewSpec kEmail_E{PreviewKind::email, nullptr, nullptr, false, true};
constexpr FilePreviewSpec kContact{PreviewKind::contact, nullptr, nullptr, false, false};
constexpr FilePreviewSpec kCalendar{PreviewKind::calendar, nullptr, nullptr, false, false};
constexpr FilePreviewSpec kGeo{PreviewKind::geo, nullptr, nullptr, false, false};
constexpr FilePreviewSpec kGeo_E{PreviewKind::geo, nullptr, nullptr, false, true};
constexpr FilePreviewSpec kModel3d{PreviewKind::model3d, nullptr, nullptr, false, false};
constexpr FilePreviewSpec kModel3d_E{PreviewKind::model3d, nullptr, nullptr, false, true};
constexpr FilePreviewSpec kTechnical_E{PreviewKind::technical, nullptr, nullptr, false, true};
constexpr FilePreviewSpec kFont{PreviewKind::font, nullptr, nullptr, false, false};
constexpr FilePreviewSpec kCertificate{PreviewKind::certificate, nullptr, nullptr, false, false};
constexpr FilePreviewSpec kCertificate_S{PreviewKind::certificate, nullptr, nullptr, true, false};
constexpr FilePreviewSpec kSubtitle{PreviewKind::subtitle, nullptr, nullptr, false, false};

// Keys must be lower case, because the lookups lower-case the path before they search, and must
// hold only what follows the last dot: "tar.gz" here would never be found and belongs in
// kCompoundSuffixes. The order shows in the lists that previewExtensionsForKinds and
// previewExtensionTable give out. A key written twice would resolve to its later entry in the
// hash, yet appear twice in those lists.
constexpr PreviewTableEntry kExtensionTable[] = {
    {"txt", &kText}, {"rtf", &kOfficeDocument}, {"nfo", &kText}, {"readme", &kMarkdown_markdown}, {"me", &kText},
    {"asc", &kText}, {"ans", &kText}, {"dart", &kCode_dart}, {"py", &kCode_python}, {"js", &kCode_javascript},
    {"mjs", &kCode_javascript}, {"cjs", &kCode_javascript}, {"ts", &kCode_typescript}, {"tsx", &kCode_javascript},
    {"jsx", &kCode_javascript}, {"mts", &kCode_typescript}, {"cts", &kCode_typescript}, {"vue", &kCode_xml},
    {"svelte", &kCode_xml}, {"astro", &kCode_xml}, {"swift", &kCode_swift}, {"kt", &kCode_kotlin},
    {"kts", &kCode_kotlin}, {"java", &kCode_java}, {"scala", &kCode_scala}, {"groovy", &kCode_groovy},
    {"gradle", &kConfig_groovy}, {"clj", &kCode_clojure}, {"cljs", &kCode_clojure}, {"go", &kCode_go},
    {"rs", &kCode_rust}, {"zig", &kCode}, {"nim", &kCode}, {"c", &kCode_c}, {"cpp", &kCode_cpp}, {"cc", &kCode_cpp},
    {"cxx", &kCode_cpp}, {"h", &kCode_cpp}, {"hpp", &kCode_cpp}, {"hh", &kCode_cpp}, {"m", &kCode},
    {"mm", &kCode_cpp}, {"cs", &kCode_cs}, {"fs", &kCode}, {"fsx", &kCode}, {"vb", &kCode_vbscript},
    {"rb", &kCode_ruby}, {"php", &kCode_php}, {"pl", &kCode_perl}, {"perl", &kCode_perl}, {"sh", &kCode_bash},
    {"bash", &kCode_bash}, {"zsh", &kCode_bash}, {"fish", &kCode_bash}, {"ps1", &kCode_powershell}, {"bat", &kCode},
    {"cmd", &kCode}, {"vbs", &kCode_vbscript}, {"vbscript", &kCode_vbscript}, {"lua", &kCode_lua}, {"r", &kCode_r},
    {"jl", &kCode}, {"tcl", &kCode_tcl}, {"awk", &kCode_awk}, {"sed", &kCode_sed}, {"ex", &kCode_elixir},
    {"exs", &kCode_elixir}, {"erl", &kCode}, {"hrl", &kCode}, {"sol", &kCode}, {"hs", &kCode_haskell}, {"lhs", &kCode_haskell}, {"v", &kCode_verilog}, {"yaml", &kConfig_yaml},
    {"yml", &kConfig_yaml}, {"toml", &kConfig_toml}, {"ini", &kConfig_ini}, {"cfg", &kConfig_ini},
    {"conf", &kConfig_ini}, {"config", &kConfig_ini}, {"properties", &kConfig_ini}, {"env", &kConfig_bash},
    {"hcl", &kConfig_hcl}, {"tf", &kConfig_hcl}, {"tfvars", &kConfig_hcl}, {"nomad", &kConfig_hcl},
    {"service", &kConfig_ini}, {"timer", &kConfig_ini}, {"desktop", &kConfig_ini}, {"plist", &kConfig_xml},
    {"lock", &kConfig}, {"pom", &kConfig_xml}, {"sln", &kConfig}, {"csproj", &kConfig_xml}, {"fsproj", &kConfig_xml},
    {"vcxproj", &kConfig_xml}, {"xcodeproj", &kConfig}, {"pbxproj", &kConfig_xml}, {"cmake", &kConfig_cmake},
    {"make", &kConfig_makefile}, {"mk", &kConfig_makefile}, {"bicep", &kConfig_hcl}, {"graphql", &kCode_graphql},
    {"gql", &kCode_graphql}, {"proto", &kCode_protobuf}, {"thrift", &kCode}, {"avsc", &kJson_json},
    {"html", &kMarkup_xml}, {"htm", &kMarkup_xml}, {"xml", &kMarkup_xml}, {"xhtml", &kMarkup_xml},
    {"xsd", &kMarkup_xml}, {"xsl", &kMarkup_xml}, {"xslt", &kMarkup_xml}, {"rss", &kMarkup_xml},
    {"atom", &kMarkup_xml}, {"tex", &kMarkup}, {"bib", &kMarkup}, {"rst", &kMarkup}, {"adoc", &kMarkup},
    {"org", &kMarkup}, {"xib", &kMarkup_xml}, {"storyboard", &kMarkup_xml}, {"patch", &kCode_diff},
    {"diff", &kCode_diff}, {"md", &kMarkdown_markdown}, {"markdown", &kMarkdown_markdown},
    {"mdx", &kMarkdown_markdown}, {"mkd", &kMarkdown_markdown}, {"mdown", &kMarkdown_markdown},
    {"mkdn", &kMarkdown_markdown}, {"mdwn", &kMarkdown_markdown}, {"json", &kJson_json}, {"jsonld", &kJson_json},
    {"topojson", &kGeo_json}, {"webmanifest", &kJson_json}, {"ipynb", &kNotebook_json}, {"csv", &kTable},
    {"tsv", &kTable}, {"psv", &kTable}, {"ssv", &kTable}, {"jsonl", &kTable_json}, {"ndjson", &kTable_json},
    {"geojson", &kGeo_json}, {"bson", &kTable}, {"sql", &kDatabase_sql}, {"db", &kDatabase},
    {"sqlite", &kDatabase}, {"sqlite3", &kDatabase}, {"parquet", &kDatabase_E},
    {"orc", &kDatabase_E}, {"avro", &kDatabase_E}, {"log", &kLog}, {"out", &kLog}, {"err", &kLog}, {"pdf", &kPdf},
    {"xps", &kPdf_E}, {"oxps", &kPdf_E}, {"djvu", &kPdf_E}, {"doc", &kOfficeDocument}, {"docx", &kOfficeDocument},
    {"docm", &kOfficeDocument}, {"odt", &kOfficeDocument}, {"ott", &kOfficeDocument}, {"fodt", &kOfficeDocument},
    {"pages", &kOfficeDocument_E}, {"wpd", &kOfficeDocument_E}, {"wps", &kOfficeDocument_E}, {"xlsx", &kSpreadsheet},
    {"xls", &kSpreadsheet}, {"xlsm", &kSpreadsheet}, {"xlsb", &kSpreadsheet}, {"xltx", &kSpreadsheet},
    {"xltm", &kSpreadsheet}, {"ods", &kSpreadsheet}, {"ots", &kSpreadsheet}, {"fods", &kSpreadsheet},
    {"numbers", &kSpreadsheet_E}, {"gnumeric", &kSpreadsheet_E}, {"ppt", &kPresentation}, {"pptx", &kPresentation},
    {"pptm", &kPresentation}, {"odp", &kPresentation}, {"otp", &kPresentation}, {"fodp", &kPresentation},
    {"key", &kPresentation_E}, {"pps", &kPresentation}, {"ppsx", &kPresentation}, {"potx", &kPresentation},
    {"potm", &kPresentation}, {"epub", &kEbook}, {"mobi", &kEbook}, {"azw", &kEbook}, {"azw3", &kEbook},
    {"cbz", &kEbook}, {"cbr", &kEbook}, {"jpg", &kImage}, {"jpeg", &kImage}, {"png", &kImage}, {"gif", &kImage},
    {"webp", &kImage}, {"bmp", &kImage}, {"heic", &kImage}, {"heif", &kImage}, {"tif", &kImage}, {"tiff", &kImage},
    {"avif", &kImage}, {"ico", &kImage}, {"icns", &kImage}, {"cur", &kImage}, {"jp2", &kImage}, {"jxl", &kImage},
    {"svg", &kImage_xml}, {"psd", &kVectorDesign_E}, {"ai", &kVectorDesign_E}, {"eps", &kVectorDesign_E},
    {"xcf", &kVectorDesign_E}, {"sketch", &kVectorDesign_E}, {"fig", &kVectorDesign_E}, {"xd", &kVectorDesign_E},
    {"raw", &kImage_E}, {"cr2", &kImage_E}, {"nef", &kImage_E}, {"arw", &kImage_E}, {"dng", &kImage_E},
    {"mp3", &kAudio}, {"wav", &kAudio}, {"aac", &kAudio}, {"ogg", &kAudio}, {"m4a", &kAudio}, {"flac", &kAudio},
    {"amr", &kAudio}, {"awb", &kAudio}, {"opus", &kAudio}, {"aiff", &kAudio}, {"aif", &kAudio}, {"wma", &kAudio},
    {"au", &kAudio}, {"mid", &kAudio}, {"midi", &kAudio}, {"mp4", &kVideo}, {"mov", &kVideo}, {"webm", &kVideo},
    {"m4v", &kVideo}, {"avi", &kVideo}, {"mkv", &kVideo}, {"mpeg", &kVideo}, {"mpg", &kVideo}, {"flv", &kVideo},
    {"wmv", &kVideo}, {"3gp", &kVideo}, {"ogv", &kVideo}, {"m2ts", &kVideo}, {"zip", &kArchive}, {"rar", &kArchive},
    {"7z", &kArchive}, {"tar", &kArchive}, {"tgz", &kArchive}, {"tbz2", &kArchive}, {"txz", &kArchive},
    {"gz", &kArchive}, {"bz2", &kArchive}, {"xz", &kArchive}, {"zst", &kArchive}, {"cab", &kArchive},
    {"arj", &kArchive}, {"lha", &kArchive}, {"lzh", &kArchive}, {"jar", &kPackage}, {"war", &kPackage},
    {"ear", &kPackage}, {"whl", &kPackage}, {"egg", &kPackage}, {"gem", &kPackage}, {"nupkg", &kPackage},
    {"apk", &kPackage_S}, {"ipa", &kPackage_S}, {"deb", &kPackage}, {"rpm", &kPackage}, {"pkg", &kPackage_S},
    {"dmg", &kDiskImage_E}, {"iso", &kDiskImage_E}, {"img", &kDiskImage_E}, {"vhd", &kDiskImage_E},
    {"vhdx", &kDiskImage_E}, {"qcow2", &kDiskImage_E}, {"vmdk", &kDiskImage_E}, {"vdi", &kDiskImage_E},
    {"appimage", &kExecutable_S}, {"app", &kExecutable_S}, {"exe", &kExecutable_S}, {"msi", &kExecutable_S},
    {"dll", &kExecutable_S}, {"so", &kExecutable_S}, {"dylib", &kExecutable_S}, {"bin", &kBinary_E},
    {"dat", &kBinary_E}, {"pak", &kBinary_E}, {"rom", &kBinary_E}, {"eml", &kEmail}, {"msg", &kEmail_E},
    {"mbox", &kEmail}, {"vcf", &kContact}, {"vcard", &kContact}, {"ics", &kCalendar}, {"ical", &kCalendar},
    {"gpx", &kGeo}, {"kml", &kGeo}, {"kmz", &kGeo_E}, {"shp", &kGeo_E}, {"shx", &kGeo_E}, {"dbf", &kGeo_E},
    {"prj", &kGeo}, {"gpkg", &kGeo_E}, {"obj", &kModel3d}, {"glb", &kModel3d}, {"gltf", &kModel3d},
    {"stl", &kModel3d}, {"fbx", &kModel3d_E}, {"dae", &kModel3d_E}, {"3ds", &kModel3d_E}, {"ply", &kModel3d_E},
    {"usdz", &kModel3d_E}, {"blend", &kModel3d_E}, {"dwg", &kTechnical_E}, {"dxf", &kTechnical_E},
    {"step", &kTechnical_E}, {"stp", &kTechnical_E}, {"iges", &kTechnical_E}, {"igs", &kTechnical_E},
    {"dcm", &kTechnical_E}, {"dicom", &kTechnical_E}, {"nii", &kTechnical_E}, {"h5", &kTechnical_E},
    {"hdf5", &kTechnical_E}, {"fits", &kTechnical_E}, {"fit", &kTechnical_E}, {"mat", &kTechnical_E},
    {"nc", &kTechnical_E}, {"cdf", &kTechnical_E}, {"ttf", &kFont}, {"otf", &kFont}, {"woff", &kFont},
    {"woff2", &kFont}, {"eot", &kFont}, {"pem", &kCertificate}, {"crt", &kCertificate}, {"cer", &kCertificate}, {"der", &kCertificate},
    {"p12", &kCertificate_S}, {"pfx", &kCertificate_S}, {"srt", &kSubtitle}, {"vtt", &kSubtitle}, {"ass", &kSubtitle},
    {"ssa", &kSubtitle}, {"sub", &kSubtitle}, {"subs", &kSubtitle},
    {"csr", &kCertificate},
};

// ---- Compound suffixes, matched against the end of the whole path, in order ----

struct SuffixEntry {
  // Starts with its dot, so that "mytar.gz" does not pass for ".tar.gz". extensionForPreviewPath
  // drops the first character on the strength of this; an entry without the dot would lose a
  // letter there.
  const char* suffix;
  // Held by value, unlike in the other tables; previewSpecForPath returns its address inside the
  // static array.
  FilePreviewSpec spec;
};

// The first match wins, so if one suffix ever ends with another, the longer must stand first; none
// does now. Only ".nii.gz" changes the kind, which "gz" alone would make an archive. The other
// rows agree with their last extension ("gz", "bz2", "xz", "zst", "ts") and matter for the longer
// extension text and for the list of suffixes.
constexpr SuffixEntry kCompoundSuffixes[] = {
    {".d.ts", {PreviewKind::code, "typescript", nullptr, false, false}},
    {".tar.gz", {PreviewKind::archive, nullptr, nullptr, false, false}},
    {".tar.bz2", {PreviewKind::archive, nullptr, nullptr, false, false}},
    {".tar.xz", {PreviewKind::archive, nullptr, nullptr, false, false}},
    {".tar.zst", {PreviewKind::archive, nullptr, nullptr, false, false}},
    {".nii.gz", {PreviewKind::technical, nullptr, nullptr, false, true}},
};

// Specs that only the whole-name tables use.
constexpr FilePreviewSpec kConfig_gitignore{PreviewKind::config, "gitignore", nullptr, false, false};
constexpr FilePreviewSpec kConfig_apache{PreviewKind::config, "apache", nullptr, false, false};
constexpr FilePreviewSpec kConfig_dockerfile{PreviewKind::config, "dockerfile", nullptr, false, false};
// A file named "Makefile" is code while "rules.mk" is config through kConfig_makefile, and
// "CMakeLists.txt" and "x.cmake" differ in the same way. The language id is the same in each pair.
constexpr FilePreviewSpec kCode_makefile{PreviewKind::code, "makefile", nullptr, false, false};
constexpr FilePreviewSpec kCode_cmake{PreviewKind::code, "cmake", nullptr, false, false};

// ---- Whole base names: dot files, then special names ----

constexpr PreviewTableEntry kDotFiles[] = {
    {".gitignore", &kConfig_gitignore},   {".gitattributes", &kConfig_gitignore}, {".gitmodules", &kConfig_ini},
    {".dockerignore", &kConfig_gitignore}, {".editorconfig", &kConfig_ini},       {".eslintrc", &kJson_json},
    {".prettierrc", &kJson_json},          {".babelrc", &kJson_json},             {".env", &kConfig_bash},
    {".env.local", &kConfig_bash},         {".env.development", &kConfig_bash},   {".env.production", &kConfig_bash},
    {".htaccess", &kConfig_apache},        {".npmrc", &kConfig_ini},              {".yarnrc", &kConfig_yaml},
};

// Compared with the whole lower-cased base name, so "README" matches and "README.md" does not;
// that one goes on to the extension "md". "cmakelists.txt" has to be here because its extension
// alone would make it plain text.
constexpr PreviewTableEntry kSpecialNames[] = {
    {"makefile", &kCode_makefile},  {"dockerfile", &kConfig_dockerfile}, {"vagrantfile", &kCode_ruby},
    {"rakefile", &kCode_ruby},      {"gemfile", &kCode_ruby},            {"procfile", &kConfig_yaml},
    {"justfile", &kCode_makefile},  {"cmakelists.txt", &kCode_cmake},    {"readme", &kMarkdown_markdown},
    {"license", &kText},
};

using SpecIndex = QHash<QString, const FilePreviewSpec*>;

// Copies the keys into QStrings but keeps only pointers to the specs, so the specs must outlive
// the index. The constants in this namespace do, as they have static storage.
SpecIndex indexOf(const PreviewTableEntry* begin, const PreviewTableEntry* end) {
  SpecIndex index;
  index.reserve(end - begin);
  for (auto* e = begin; e != end; ++e) index.insert(QString::fromLatin1(e->key), e->spec);
  return index;
}

// The static local is built at the first call and shared afterwards; C++ makes that first
// construction happen once even when threads race for it. Nothing changes the hash later, so all
// lookups just read it.
const SpecIndex& extensionIndex() {
  static const SpecIndex index = indexOf(std::begin(kExtensionTable), std::end(kExtensionTable));
  return index;
}

const SpecIndex& nameIndex() {
  // Dot-file names and special names never overlap, so one index serves both.
  static const SpecIndex index = [] {
    SpecIndex all = indexOf(std::begin(kDotFiles), std::end(kDotFiles));
    // This insert merges one hash into the other and replaces the value of a key both hold. A name
    // added to both tables would silently take its spec from kSpecialNames.
    all.insert(indexOf(std::begin(kSpecialNames), std::end(kSpecialNames)));
    return all;
  }();
  return index;
}

// Takes its argument by value so that replace can work in place without touching the caller's
// string. Once it has run, baseNameOf can split on "/" alone, also for paths written with
// backslashes.
QString slashes(QString text) { return text.replace(QLatin1Char('\\'), QLatin1Char('/')); }

// Percent-decodes UTF-8 escapes; a malformed escape stays as it is written.
QString registryPercentDecoded(const QString& text) { return QUrl::fromPercentEncoding(text.toUtf8()); }

// Tests the end of the whole path, so it needs no base name, but the path must be lower-cased
// already. Null means that no compound suffix fits and the caller goes on to the name and
// extension tables.
const SuffixEntry* compoundSuffixOf(const QString& lowered) {
  for (const auto& entry : kCompoundSuffixes) {
    if (lowered.endsWith(QLatin1String(entry.suffix))) return &entry;
  }
  return nullptr;
}

// Skipping empty parts makes a trailing slash harmless: "/docs/report.pdf/" still gives
// "report.pdf". A path of slashes alone has no parts and gives an empty name.
QString baseNameOf(const QString& lowered) {
  const QStringList parts = lowered.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  return parts.isEmpty() ? QString() : parts.constLast();
}

// The extension of a base name without its dot; none when the name has no
// dot or its only dot is its first character.
QString extensionOfBaseName(const QString& base) {
  // The last dot decides, so "notes.old.txt" gives "txt". lastIndexOf returns -1 without a dot and
  // 0 for a name like ".profile", and one test covers both.
  const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0) return QString();
  // A name that ends in a dot, such as "draft.", gives an empty string here as well, so callers
  // need only one check for no extension.
  return base.mid(dot + 1);
}

}  // namespace

QString previewKindName(PreviewKind kind) {
  // Indexed by the numeric value of the kind, so the names must stand in the order of the
  // PreviewKind enumerators. A kind added or moved there needs the same change here, or later
  // kinds get the wrong names.
  static const std::array<const char*, kPreviewKindCount> names = {
      "pdf",         "image",        "vectorDesign",   "video",   "audio",    "notebook", "table",
      "font",        "certificate",  "contact",        "calendar", "email",   "geo",      "json",
      "markdown",    "subtitle",     "archive",        "diskImage", "database", "spreadsheet",
      "presentation", "officeDocument", "log",         "ebook",   "model3d",  "package",  "executable",
      "technical",   "code",         "config",         "markup",  "text",     "binary",   "unknown"};
  const int i = static_cast<int>(kind);
  // A number cast to PreviewKind from elsewhere may lie outside the enum; the check keeps it from
  // reading past the array.
  return (i >= 0 && i < kPreviewKindCount) ? QString::fromLatin1(names[i]) : QStringLiteral("unknown");
}

// Gives the lookups one form to work on, whether the input is a local path, a file URL or a web
// address. It keeps the case of the letters, and callers lower-case the result themselves. An
// empty result means there is no file name to judge.
QString normalizedPreviewPath(const QString& input) {
  const QString trimmed = input.trimmed();
  if (trimmed.isEmpty()) return trimmed;

  // A plain path parses as a relative URL, so "docs/a.pdf" takes the same way as a web address.
  // Tolerant mode also accepts a stray percent sign: "100%.txt" is held as "100%25.txt" and
  // decoded back to "100%.txt" below.
  const QUrl uri(trimmed, QUrl::TolerantMode);
  // Text that QUrl rejects is taken as a path just as it is written, without percent-decoding.
  if (!uri.isValid()) return slashes(trimmed);

  if (uri.scheme() == QLatin1String("file")) {
    // toLocalFile has already decoded the escapes. Decoding again would damage a name that really
    // contains one: "a%2520b.txt" stands for "a%20b.txt", and a second pass would make it "a
    // b.txt".
    const QString local = uri.toLocalFile();
    if (!local.isEmpty()) return slashes(local);
    QString rest = trimmed;
    const qsizetype at = rest.indexOf(QLatin1String("file://"));
    if (at >= 0) rest.remove(at, 7);
    return slashes(registryPercentDecoded(rest));
  }

  // The path part leaves out query and fragment, so "/files/Report%20A.pdf?page=2#top" becomes
  // "/files/Report A.pdf" and its extension is "pdf". Asking for the fully encoded form keeps a
  // literal percent sign as "%25", so the single decoding that follows restores the name exactly.
  const QString path = uri.path(QUrl::FullyEncoded);
  if (!path.isEmpty()) return slashes(registryPercentDecoded(path));
  // A web address made of a scheme and a host names a site, not a file: its
  // path part is empty, so its host's last label never reads as an extension.
  if (!uri.scheme().isEmpty() || !uri.authority().isEmpty()) return QString();
  // Reached when the text has no path, scheme or host, as with "#notes.txt", which QUrl reads as a
  // fragment only. The whole text is then used, so this name still ends in "txt".
  return slashes(registryPercentDecoded(trimmed));
}

// Returns null when nothing is known about the input, and otherwise a pointer into the static
// tables. For "/src/CMakeLists.txt" no compound suffix fits, the base name "cmakelists.txt" is in
// the name index, and the extension "txt" is never tried. For "IMG_1.JPG" both earlier steps miss
// and "jpg" leads to kImage.
const FilePreviewSpec* previewSpecForPath(const QString& input) {
  const QString lowered = normalizedPreviewPath(input).toLower();
  if (lowered.isEmpty()) return nullptr;
  // Must come before the extension step, which sees only the last part: "scan.nii.gz" would become
  // an archive instead of a technical file.
  if (const SuffixEntry* suffix = compoundSuffixOf(lowered)) return &suffix->spec;
  const QString base = baseNameOf(lowered);
  if (base.isEmpty()) return nullptr;
  if (const FilePreviewSpec* named = nameIndex().value(base)) return named;
  const QString extension = extensionOfBaseName(base);
  if (extension.isEmpty()) return nullptr;
  // QHash::value gives a null pointer for a missing key, so an unknown extension ends like a path
  // without one.
  return extensionIndex().value(extension);
}

// Follows the same steps as previewSpecForPath, and the two should change together, or the text
// and the spec of one path drift apart. Unlike there, an extension missing from the tables is
// still returned: "a.xyz" gives "xyz" here and null there.
QString extensionForPreviewPath(const QString& input) {
  const QString lowered = normalizedPreviewPath(input).toLower();
  if (lowered.isEmpty()) return QString();
  // Adding one skips the leading dot, so "data.tar.gz" gives "tar.gz", not "gz".
  if (const SuffixEntry* suffix = compoundSuffixOf(lowered)) return QString::fromLatin1(suffix->suffix + 1);
  const QString base = baseNameOf(lowered);
  if (const FilePreviewSpec* named = nameIndex().value(base)) {
    // A known whole name has no useful extension, so its language id stands in: "Vagrantfile"
    // gives "ruby". Without a language id the lower-cased name itself is returned, as "license"
    // for "LICENSE".
    return named->languageId ? QString::fromLatin1(named->languageId) : base;
  }
  // An empty base name needs no check of its own: it is not in the name index, and without a dot
  // it gives an empty extension.
  return extensionOfBaseName(base);
}

// Lists the extensions, without dots, in table order whatever the order of `kinds`. Asking for no
// kinds gives an empty list, not all extensions. Compound suffixes and whole names are not part of
// it.
QStringList previewExtensionsForKinds(const QList<PreviewKind>& kinds) {
  QStringList keys;
  if (kinds.isEmpty()) return keys;
  for (const auto& entry : kExtensionTable) {
    if (kinds.contains(entry.spec->kind)) keys << QString::fromLatin1(entry.key);
  }
  return keys;
}

// The counterpart for compound suffixes, which keep their leading dot here: the archive kind gives
// ".tar.gz", ".tar.bz2", ".tar.xz" and ".tar.zst". Callers that join both lists have to allow for
// the difference.
QStringList previewCompoundSuffixesForKind(PreviewKind kind) {
  QStringList suffixes;
  for (const auto& entry : kCompoundSuffixes) {
    if (entry.spec.kind == kind) suffixes << QString::fromLatin1(entry.suffix);
  }
  return suffixes;
}

// Hands out the static array itself, so the caller must not free it. The array has no end marker,
// and its length is known only through `count`; a caller that doesn't need it may pass null.
const PreviewTableEntry* previewExtensionTable(int* count) {
  if (count) *count = int(std::size(kExtensionTable));
  return kExtensionTable;
}

}  // namespace korvel
