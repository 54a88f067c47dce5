/*
 * Looks up a token prompt by kind and display language in a fixed table and returns it as exactly
 * 8 bytes, ready to compare with what the token shows.
 */
#include "TTokenPrompts.h"

namespace {
// Rows by TPrompt, columns English 1, English 2, French, German, Italian,
// Portuguese, Swedish, Spanish. \x01, \xAB, \xBD and \xB8 are characters of
// the token's own set.
const char* const kTexts[8][TTokenPrompts::kLanguages] = {
    {"Key1?", "Key1?", "Clef1?", "Chiffre1", "Chiave1?", "Codig\x01" "1?", "Tangent1", "Clave1?"},
    {"Key2?", "Key2?", "Clef2?", "Chiffre2", "Chiave2?", "Codig\x01" "2?", "Tangent2", "Clave2?"},
    {"Key3?", "Key3?", "Clef3?", "Chiffre3", "Chiave3?", "Codig\x01" "3?", "Tangent3", "Clave3?"},
    {"PIN?", "PSC?", "PIN?", "PIN?", "PIN?", "PIN?", "PIN?", "PIN?"},
    {"Verify", "Verify", "Verifier", "Beweise", "Verifica", "Repetir", "Bekr\xAB" "fta", "Asegurar"},
    {"Card OK", "Card OK", "Correct", "Karte OK", "Carta OK", "Correcto", "Kort OK", "Correcto"},
    {"New PIN?", "New PSC?", "Nouveau?", "Neue PIN", "Nuovo?", "N\xBDvo PIN", "Ny PIN?", "Nuevo?"},
    {"User ID?", "User ID?", "Usag\xB8?", "Ident. #", "ID Usare", "Nr.Conta", "Kund-ID?", "Ident. #"},
};
}  // namespace

QByteArray TTokenPrompts::PromptText(TPrompt prompt, int language)
{
    // An out-of-range language falls back to column 0, so language 9 gives the English 1 text.
    if (language < 0 || language >= kLanguages) language = 0;
    QByteArray text(kTexts[int(prompt)][language]);
    // Pads short texts with blanks and cuts longer ones at 8 bytes: "PIN?" becomes "PIN?" followed
    // by four blanks.
    return text.leftJustified(8, ' ', true);
}

QByteArray TTokenPrompts::KeyPrompt(int keyNumber, int language)
{
    // Only 2 and 3 pick the later key prompts; any other number, 0 included, gives the first
    // key's.
    const TPrompt p = keyNumber == 3 ? TPrompt::ThirdKey : keyNumber == 2 ? TPrompt::SecondKey : TPrompt::FirstKey;
    return PromptText(p, language);
}
