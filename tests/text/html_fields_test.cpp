// Fields of flashcard packages and "#html:true" decks made into the sides
// of entries.
#include "text/html_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HtmlFields, WhatALearnerCanType) {
  const struct {
    const char* field;
    const char* side;
  } cases[] = {
      {"gato [sound:gato.mp3]", "gato"},
      {"[sound:a.mp3][sound:b.ogg]", ""},
      {"[anki:tts lang=es_ES]hola[/anki:tts]", "hola"},
      {"[not media] here", "[not media] here"},
      {"el perro<br>la perra", "el perro, la perra"},
      {"el perro<br/>la perra<BR >el can", "el perro, la perra, el can"},
      {"<div>uno</div><div>dos</div>", "uno, dos"},
      {"<p>uno</p>\n<p></p><p>dos</p>", "uno, dos"},
      {"<ul><li>uno</li><li>dos</li></ul>", "uno, dos"},
      {"uno;<br>dos", "uno; dos"},
      {"<b>negrita</b> y <i>cursiva</i>", "negrita y cursiva"},
      {"<bring>no boundary</bring>", "no boundary"},
      {"caf&eacute; &amp; t&#233;", "caf\xC3\xA9 & t\xC3\xA9"},
      // A sentence loses its one closing sign; a word and an inner one keep theirs.
      {"Estoy cansado.", "Estoy cansado"},
      {"\xC2\xBF" "C\xC3\xB3mo est\xC3\xA1s?", "\xC2\xBF" "C\xC3\xB3mo est\xC3\xA1s"},
      {"\xC2\xA1Qu\xC3\xA9 bien!!", "\xC2\xA1Qu\xC3\xA9 bien!"},
      {"Sr. Garc\xC3\xAD" "a lo dijo.", "Sr. Garc\xC3\xAD" "a lo dijo"},
      {"etc.", "etc."},
      {"<div>Estoy cansado.</div><div>Estoy cansada.</div>", "Estoy cansado, Estoy cansada"},
      {"uno, dos tres., cuatro", "uno, dos tres, cuatro"},
      {"  ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(HtmlFieldText(c.field), c.side) << c.field;
}

}  // namespace
