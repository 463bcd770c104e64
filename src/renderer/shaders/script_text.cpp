/*
 * Joins the shader scripts into one text on the hunk and indexes the definitions in it by a hash
 * of their names. Each file is patched, checked for braces and compressed before it is joined;
 * then IndexDefinitions walks the result and puts each definition at the head of its bucket. A
 * lookup takes the first match in the bucket, so what stands later in the text wins, and the
 * joining order alone sets the precedence. The index holds pointers into that text, so the two
 * must be renewed together.
 */
#include "renderer/shaders/script_text.h"

#include <array>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
#include "base/parse.h"
#include "base/path.h"
#include "base/text.h"
#include "renderer/imports.h"

namespace {

constexpr uint32_t SHADER_TEXT_HASH_SIZE = 2048;
constexpr size_t MAX_SCRIPT_FILES = 16384;

struct definition_t {
    const char* name;  // the body follows it
    const definition_t* hashNext;
};

struct {
    const char* extendedPart;
    std::array<const definition_t*, SHADER_TEXT_HASH_SIZE> buckets;  // the latest in the text comes first
} scripts;

// Two widely installed scripts hold broken shaders. They are known by their length and a stretch of their text.
struct knownFlaw_t {
    std::string_view fileName;
    size_t length;
    size_t proofOffset;
    std::string_view proof;
    size_t commentStart, commentEnd;
};

constexpr knownFlaw_t KNOWN_FLAWS[] = {
    {"sky.shader", 35910, 15678, "\tcloudparms ", 10199, 10899},
    {"sky.shader", 35910, 15678, "\tcloudparms ", 15529, 16322},
    {"sfx.shader", 116073, 93457, "textures/sfx/xfinalfog\r\n", 93457, 93663},
};

// The offsets fit only the file as it was read, so this runs before anything is cut or compressed.
// The length is compared first, which also keeps the offsets inside the text.
void CommentOutKnownFlaws(std::string_view fileName, std::string& text) {
    for (const knownFlaw_t& flaw : KNOWN_FLAWS) {
        if (fileName != flaw.fileName || text.size() != flaw.length) continue;
        if (text.compare(flaw.proofOffset, flaw.proof.size(), flaw.proof) != 0) continue;
        // Two characters replace two, so the length and the other offsets stay as they were and a
        // second entry for the same file still matches.
        text.replace(flaw.commentStart, 2, "/*");
        text.replace(flaw.commentEnd, 2, "*/");
    }
}

void ReportMissingBrace(const char* path, const std::string& name, int line, const char* found) {
    ri.Printf(PRINTLEVEL_DEVELOPER, "File %s: shader \"%s\" on line %d missing opening brace", path, name.c_str(),
              line);
    if (*found) ri.Printf(PRINTLEVEL_DEVELOPER, " (found \"%s\" on line %d)", found, Parse_CurrentLine());
    ri.Printf(PRINTLEVEL_DEVELOPER, "\n");
}

// Where the shaders begin, behind any stray lines at the top; null when the file is of no use.
const char* CheckBraces(const char* path, const char* text) {
    const char* start = text;
    bool sawShader = false;
    Parse_BeginText(path);
    for (const char* cursor = text;;) {
        const std::string name = std::string{Parse_NextToken(cursor)}.substr(0, MAX_GAME_PATH - 1);
        if (name.empty()) return start;
        const int line = Parse_CurrentLine();

        if (const char* token = Parse_NextToken(cursor); !Str_Equal(token, "{")) {
            ReportMissingBrace(path, name, line, token);
            if (sawShader) ri.Printf(PRINTLEVEL_WARNING, "Ignoring entire file '%s' due to error.\n", path);
            // Before the first good shader a bad line is only skipped, and `start` moves behind
            // it. After one, or at the end of the text, the whole file is dropped.
            if (sawShader || !cursor) return nullptr;
            Parse_SkipLine(cursor);
            start = cursor;
        } else if (Parse_SkipBlock(cursor, 1)) {
            // The opening brace has been read by now, hence the depth of 1 above; IndexDefinitions
            // stands before the brace and passes 0.
            sawShader = true;
        } else {
            ri.Printf(PRINTLEVEL_WARNING,
                      "WARNING: Ignoring shader file %s. Shader \"%s\" on line %d missing closing brace.\n", path,
                      name.c_str(), line);
            return nullptr;
        }
    }
}

// Without its comments; empty when it is of no use.
std::string LoadScript(const std::string& fileName) {
    const std::string path = "scripts/" + fileName;
    const FileBuffer file = ri.FS_ReadFile(path.c_str());
    if (!file) Com_Error(ERROR_DROP, "Couldn't load %s", path.c_str());

    std::string text{Bytes_AsText(file.Bytes())};
    CommentOutKnownFlaws(fileName, text);
    const char* start = CheckBraces(path.c_str(), text.c_str());
    if (!start) return {};

    // `start` points into this very string, so the cut comes before anything else changes it.
    text.erase(0, start - text.c_str());
    text.resize(Parse_CompressText(text.data()));
    // The line break keeps the last word of one file apart from the first of the next.
    return text + '\n';
}

// Joined from the last file to the first.
std::string Shader_LoadScriptList(std::span<const std::string> fileNames) {
    std::vector<std::string> texts;
    for (const std::string& name : fileNames.first(std::min(fileNames.size(), MAX_SCRIPT_FILES)))
        texts.push_back(LoadScript(name));

    std::string joined;
    // Files a, b, c give the text c, b, a, so the definitions of a come last and win.
    for (; !texts.empty(); texts.pop_back()) joined += texts.back();
    return joined;
}

void IndexDefinitions(const char* cursor) {
    while (cursor) {
        // Taken before the name is parsed, so that a lookup can read the name again from here and
        // end up at the body.
        const char* position = cursor;
        const char* name = Parse_NextToken(cursor);
        if (!*name) return;

        const definition_t*& bucket = scripts.buckets[Path_Hash(name, SHADER_TEXT_HASH_SIZE)];
        // The old head goes into the new entry before the bucket is overwritten, which links
        // duplicates from the latest to the earliest.
        bucket = &(R_HunkNew<definition_t>() = {position, bucket});
        Parse_SkipBlock(cursor, 0);
    }
}

}  // namespace

void Shader_LoadAllScripts() {
    // Cleared first, so that lookups find nothing when there are no files.
    scripts = {};
    const std::vector<std::string> plainFiles = ri.FS_ListPathFiles("scripts", ".shader");
    const std::vector<std::string> extendedFiles = ri.FS_ListPathFiles("scripts", ".shaderx");
    if (plainFiles.empty() && extendedFiles.empty())
        return ri.Printf(PRINTLEVEL_WARNING, "WARNING: no shader files found\n");

    const std::string extended = Shader_LoadScriptList(extendedFiles);
    const std::string plain = Shader_LoadScriptList(plainFiles);
    const char* text = R_HunkCopy(plain + extended + '\0').data();
    // With 100 characters of plain text, an extended shader named first leaves the cursor behind
    // its name, above 100; a plain one leaves it before its body, below 100.
    scripts.extendedPart = text + plain.size();
    IndexDefinitions(text);
}

std::optional<shaderText_t> Shader_FindText(std::string_view name) {
    // The names are compared without regard to case, so Path_Hash must put spellings that differ
    // only in case into one bucket.
    const definition_t* definition = scripts.buckets[Path_Hash(name, SHADER_TEXT_HASH_SIZE)];
    for (; definition; definition = definition->hashNext) {
        const char* cursor = definition->name;
        if (Str_EqualNoCase(Parse_NextToken(cursor), name)) return shaderText_t{cursor, cursor > scripts.extendedPart};
    }
    return std::nullopt;
}
