#include "Runtime/Objects/Components/UserAuthorization.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/Components/ComponentScripting.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"

UserAuthorizationManager::UserAuthorizationManager()
    : m_GrantedRights(kUserAuthorizationWebCam | kUserAuthorizationMicrophone), m_RequestedRights(0), m_Operation(nullptr)
{
}

UserAuthorizationManager::~UserAuthorizationManager()
{
    if (m_Operation)
        ThreadSharedObjectRelease(m_Operation);
}

AsyncOperation* UserAuthorizationManager::RequestUserAuthorization(int rights)
{
    if (m_RequestedRights != 0)
    {
        VOREL_LOG_ENTRY("A RequestUserAuthorization is already pending.", kLogModeError, 0);
        return new UserAuthorizationManagerErrorOperation();
    }
    if (HasUserAuthorization(rights))
        return new UserAuthorizationManagerErrorOperation();
    m_RequestedRights = rights;
    m_Operation = new UserAuthorizationManagerOperation(*this);
    ThreadSharedObjectRetain(m_Operation);
    return m_Operation;
}

void UserAuthorizationManager::ReplyToUserAuthorizationRequest(bool granted, bool)
{
    if (granted)
        m_GrantedRights |= m_RequestedRights;
    m_RequestedRights = 0;
    if (AsyncOperation* operation = m_Operation)
    {
        m_Operation = nullptr;
        operation->InvokeCompletionCallback();
        ThreadSharedObjectRelease(operation);
    }
}

GameObject* UserAuthorizationManager::GetDialogObject() const { return m_DialogObject.Get(); }

Component* UserAuthorizationManager::CreateUserAuthorizationDialog()
{
    GameObject* dialog = m_DialogObject.Get();
    if (m_RequestedRights == 0)
    {
        if (dialog)
            DestroyObjectImmediate(dialog, false);
        m_DialogObject = PPtr<GameObject>();
        return nullptr;
    }
    if (!dialog)
    {
        dialog = CreateGameObject("UserAuthorizationDialog", true, 0, {"Transform"});
        if (!dialog)
            return nullptr;
        // The dialog's script is a built-in; without the built-in file a script of that class
        // name that the game registered stands in.
        std::string error;
        Object* script = FindOptionalBuiltinResource(ClassID::MonoScript, "UserAuthorizationDialog");
        ComponentScripting* scripting = GetComponentScripting();
        ScriptingClassPtr scriptClass = script && scripting ? scripting->GetScriptClass(*script) : nullptr;
        Component* behaviour = scriptClass ? AddComponentToGameObject(*dialog, ClassID::MonoBehaviour, scriptClass, error)
                                           : AddComponentToGameObjectByName(*dialog, "UserAuthorizationDialog", error);
        // Without a script the object stays (empty), so that the refusal is logged once.
        if (!behaviour)
            VOREL_LOG_ENTRY(error.c_str(), kLogModeError, 0);
        m_DialogObject = PPtr<GameObject>(dialog);
        dialog->SetHideFlags(1);
    }
    return dialog->QueryComponentExactClass(ClassID::MonoBehaviour);
}

UserAuthorizationManager& GetUserAuthorizationManager()
{
    static UserAuthorizationManager manager;
    return manager;
}
