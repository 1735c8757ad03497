// The drill as plain lines: each question one line, each answer one line
// read, each result one line in words. Nothing is written but text and line
// feeds, so a screen reader, a braille display, a dumb terminal or a pipe
// follows it; the terminal keeps its own line editing and echo.
#include "console/answer_line.h"
#include "console/front.h"
#include "console/plain_text.h"
#include "console/screen.h"
#include "console/settings.h"
#include "external/launch.h"
#include "platform/file_names.h"
#include "platform/lines.h"
#include "store/vocab_file.h"
#include "text/normalize.h"
#include "text/readme.h"

namespace {

constexpr size_t AnswerWidth = 78;  // as many as the answer line takes

// What the next read shows first: the question or request last shown,
// again after whatever was printed since.
ShortText prompt;
bool promptDue = false;

void Say(const ShortText& cp850) {
  std::string line = plain::LocaleText(cp850, lines::OutputEncoding());
  line.push_back('\n');
  lines::Write(line);
}

void SayPrompt(const ShortText& text) {
  prompt = text;
  Say(prompt);
  promptDue = false;
}

void SayHelp() {
  Say(Cp850(":nuevo      agregar vocabulario en ZVNUEVO.TXT"));
  Say(Cp850(":reiniciar  importar ZVNUEVO.TXT y empezar una nueva ronda"));
  Say(Cp850(":imprimir   escribir en ZVLISTA.TXT lo que falta aprender"));
  Say(Cp850(":eliminar   borrar la entrada preguntada"));
  Say(Cp850(":salir      terminar"));
  Say(Cp850(":ayuda      esta lista"));
  Say(Cp850("::texto     una respuesta que empieza con \":\""));
  Say(Cp850("Una línea vacía da la respuesta por fallada."));
}

// One line read as an answer (at most `width` characters) or a command;
// the help and unknown commands are answered here. The end of the input
// quits.
void ReadLineAnswer(ShortText& answer, size_t width) {
  for (;;) {
    if (promptDue) Say(prompt);
    promptDue = true;
    std::string line;
    if (!lines::ReadLine(line)) {
      answer = CommandCode(CmdQuit);
      return;
    }
    const plain::Said said = plain::ReadSaid(line);
    switch (said.What) {
      case plain::Said::Kind::Answer: answer = plain::TypedText(said.Text, width); return;
      case plain::Said::Kind::Command: answer = CommandCode(said.Code); return;
      case plain::Said::Kind::Help: SayHelp(); break;
      case plain::Said::Kind::Unknown: {
        ShortText message = Cp850("Orden desconocida: ");
        message.Append(plain::TypedText(said.Text, AnswerWidth));
        message.Append(" (:ayuda)");
        Say(message);
        break;
      }
    }
  }
}

void Begin() {
  ShortText title = TitleName();
  title.Append(", ");
  title.Append(TitleEdition());
  Say(title);
  Say(Cp850("Escriba la traducción de cada pregunta; :ayuda da las órdenes."));
}

void ShowLoading() {}

void ShowQuestion(const ShortText& question) { SayPrompt(question); }

void ReadAnswer(ShortText& answer) { ReadLineAnswer(answer, AnswerWidth); }

void ShowNewVocabularyRequest() {
  SayPrompt(ShortText("Por favor ingrese un nuevo vocabulario (:nuevo, :reiniciar, :salir)"));
}

// Nothing can be typed at the request, as on the screen: a line ends it.
void ReadRequestAnswer(ShortText& answer) { ReadLineAnswer(answer, 0); }

void ShowWrong(const ShortText& answer, uint8_t attempts) {
  ShortText line("Mal: ");
  line.Append(answer);
  if (attempts == 1) line.Append(" (quedan 2 intentos)");
  if (attempts == 2) line.Append(" (queda 1 intento)");
  Say(line);
}

// The delete command's notice and its entry are one line.
bool deleting = false;

void ShowDeleteNotice() { deleting = true; }

void ShowDone(const ShortText& questionLine, EntryResult result) {
  ShortText line(deleting ? "Eliminada: " : result.Learned ? "Aprendida: " : result.Right ? "Bien: " : "Fallada: ");
  deleting = false;
  line.Append(questionLine);
  Say(line);
}

// The editor is a full-screen program: only where the learner has a terminal.
void Edit(const ShortText& name) {
  if (lines::OnTerminal()) OpenInNotepad(name);
}

void OpenNewVocabulary() {
  if (!lines::OnTerminal()) Say("Escriba en ZVNUEVO.TXT y use :reiniciar");
  Edit(file_names::NewVocabulary);
}

void ShowStudyList() {
  Say(file_names::StudyList);
  Edit(file_names::StudyList);
}

void OpenWeb() {
  if (lines::OnTerminal()) OpenInBrowser(ShortText(settings::WebAddressFull));
}

void End() {}

void Welcome(std::span<const ShortText> readme) {
  auto line = [&](int number) { return readme[static_cast<size_t>(number - 1)]; };
  // The welcome screen's lines in the order the screen shows them, with
  // "ATENCION" in the place that the screen's blank line leaves it.
  Say(TrimSpaces(line(2)));
  for (int n = 1; n <= static_cast<int>(readme.size()); ++n) {
    if (!ShownOnWelcome(n)) continue;
    Say(n == 19 ? TrimSpaces(line(20)) : TrimSpaces(line(n)));
  }
  ShortText hint = WelcomeHint();
  hint.Append(" ");
  hint.Append(file_names::Readme);
  Say(hint);
  Say("");
  for (const ShortText& text : readme) Say(text);
  Say("");
  Edit(file_names::Readme);
}

void RefuseWriteProtected() {
  std::string line = "zorva: " + plain::LocaleText(WriteProtectedText(), lines::OutputEncoding());
  line.push_back('\n');
  lines::Error(line);
}

constexpr Front Plain{Begin,      ShowLoading,       ShowQuestion,     ReadAnswer, ShowNewVocabularyRequest,
                      ReadRequestAnswer, ShowWrong,  ShowDeleteNotice, ShowDone,   OpenNewVocabulary,
                      ShowStudyList,     OpenWeb,    End,              Welcome,    RefuseWriteProtected};

}  // namespace

const Front& PlainFront() {
  lines::Start();
  return Plain;
}
