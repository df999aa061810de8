#include "forms/Sibrant/StoreByName.h"

#include "Lumivant APP/SibrantApp.h"
#include "System/Message_GP.h"

namespace StoreByName {

namespace {

void tell(const std::string& text)
{
    Message_GP::show(text.c_str(), Message_GP::buttonsOk, Message_GP::answerNone);
}

} // namespace

void store(const std::string& name, const char* kind, const char* folder, const Store& storeByName)
{
    if (name.empty()) {
        tell(std::string("before storing you must give your ") + kind + " a name.");
        return;
    }
    // A name that is not a plain file name would leave the folder or make a
    // name the file system refuses.
    if (!SibrantApp::isPlainFileName(name.c_str())) {
        tell("the name " + name + " cannot be a file name. please give your " + kind +
             " a name without / or \\ and other than . or ..");
        return;
    }
    const std::int32_t result = storeByName(name.c_str(), false);
    if (result == SibrantApp::storeNameExists) {
        const std::string question = "the file " + name +
                                     " was not saved because a file already exists with that name. would you like "
                                     "to overwrite it?";
        // No is the default: a stray Enter keeps the file that is there.
        if (Message_GP::show(question.c_str(), Message_GP::buttonsYesNo, Message_GP::answerNo) ==
            Message_GP::answerYes)
            storeByName(name.c_str(), true);
    } else if (result == SibrantApp::storeFailed) {
        tell(std::string("please select a ") + folder + " directory in the options dialog and press store again");
    }
}

} // namespace StoreByName
