#include "Runtime/Text/TextMesh.h"

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include <cstring>

namespace TextMeshDetail
{
size_t g_RebuildCount = 0;

MeshRenderer* FindTextMeshRenderer(const TextMesh& textMesh)
{
    GameObject* gameObject = textMesh.GetGameObjectPtr();
    if (!gameObject)
        return nullptr;
    return static_cast<MeshRenderer*>(gameObject->QueryComponentExactClass(ClassID::MeshRenderer));
}

void OnTextMeshAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<TextMesh*>(receiver)->SetupMeshRenderer();
}

void RegisterTextMeshImplementation()
{
    if (!HasClassImplementation(TextMesh::kClassID))
        RegisterClassImplementation(TextMesh::GetClassImplementation());
}

bool SameTextMeshColor(ColorRGBA32 a, ColorRGBA32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// The layout box's eight corners under the matrix.
AABB TransformBounds(const AABB& bounds, const Matrix4x4f& matrix)
{
    Vector3f corners[8];
    bounds.GetCorners(corners);
    const Vector3f first = matrix.MultiplyPoint3(corners[0]);
    AABB result(first, Vector3f(0.0f, 0.0f, 0.0f));
    for (int k = 1; k < 8; ++k)
        result.Encapsulate(matrix.MultiplyPoint3(corners[k]));
    return result;
}
} // namespace TextMeshDetail

using namespace TextMeshDetail;

TextMesh::TextMesh(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_OffsetZ(0.0f), m_Alignment(0), m_Anchor(0), m_CharacterSize(1.0f),
      m_LineSpacing(1.0f), m_TabSize(4.0f), m_FontSize(0), m_FontStyle(0), m_Color{255, 255, 255, 255},
      m_RichText(true), m_Mesh(nullptr)
{
    m_LayoutMatrix.SetIdentity();
}

TextMesh::~TextMesh()
{
    if (m_Mesh)
        DeleteObjectAndUnpersist(m_Mesh);
    m_Mesh = nullptr;
}

void TextMesh::Reset()
{
    Super::Reset();
    m_OffsetZ = 0.0f;
    m_Alignment = 0;
    m_Anchor = 0;
    m_CharacterSize = 1.0f;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
}

void TextMesh::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    if (GetGameObjectPtr() && IsActiveInHierarchy())
    {
        SetupMeshRenderer();
        ApplyToMesh();
    }
}

Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font.Get())
        return font;
    return TextMeshGenerator::GetDefaultFont();
}

#define VOREL_TEXT_MESH_SETTER(Name, Field, Type)  \
    void TextMesh::Set##Name(Type value)           \
    {                                              \
        if (Field == value)                        \
            return;                                \
        Field = value;                             \
        ApplyToMesh();                             \
    }
VOREL_TEXT_MESH_SETTER(FontSize, m_FontSize, int)
VOREL_TEXT_MESH_SETTER(FontStyle, m_FontStyle, int)
VOREL_TEXT_MESH_SETTER(OffsetZ, m_OffsetZ, float)
VOREL_TEXT_MESH_SETTER(CharacterSize, m_CharacterSize, float)
VOREL_TEXT_MESH_SETTER(LineSpacing, m_LineSpacing, float)
VOREL_TEXT_MESH_SETTER(TabSize, m_TabSize, float)
VOREL_TEXT_MESH_SETTER(RichText, m_RichText, bool)
#undef VOREL_TEXT_MESH_SETTER

void TextMesh::SetAlignment(int alignment)
{
    if (m_Alignment == alignment)
        return;
    m_Alignment = int16_t(alignment);
    ApplyToMesh();
}

void TextMesh::SetAnchor(int anchor)
{
    if (m_Anchor == anchor)
        return;
    m_Anchor = int16_t(anchor);
    ApplyToMesh();
}

void TextMesh::SetText(const std::string& text)
{
    if (m_Text.size() == text.size() && std::memcmp(m_Text.data(), text.data(), text.size()) == 0)
        return;
    m_Text = text;
    ApplyToMesh();
}

void TextMesh::SetFont(Font* font)
{
    const int id = font ? font->GetInstanceID() : 0;
    if (m_Font.GetInstanceID() == id)
        return;
    m_Font.SetInstanceID(id);
    ApplyToMesh();
}

void TextMesh::SetColor(ColorRGBA32 color)
{
    if (SameTextMeshColor(m_Color, color))
        return;
    m_Color = color;
    ApplyToMesh();
}

Mesh* TextMesh::GetMesh()
{
    if (!m_Mesh)
    {
        m_Mesh = Mesh::ConstructComplete(kMemBaseObject);
        m_Mesh->SetHideFlags(13);
    }
    return m_Mesh;
}

void TextMesh::ApplyToMesh()
{
    ++g_RebuildCount;
    Mesh* mesh = GetMesh();
    const UTF16String text(m_Text.c_str());
    Font* font = GetFont();
    TextMeshGenerator* layout = TextMeshGenerator::Get(text, font, m_Anchor, m_Alignment, 0.0f, m_TabSize,
                                                       m_LineSpacing, m_RichText, false, m_Color, m_FontSize,
                                                       m_FontStyle);
    const Rectf& rect = layout->GetTextRect();
    const float W = rect.width, H = rect.height;
    Vector2f offset = layout->GetTextOffset(Rectf(0.0f, 0.0f, -W, 2.0f * H));
    if (m_Alignment == 1)
        offset.x += W / 2.0f;
    else if (m_Alignment == 2)
        offset.x += W;
    const float k = m_CharacterSize * (font ? font->GetPixelScale() : 1.0f);
    // Translation (k x offset, offsetZ) times scale (k, -k, k): layout y grows down, local y up.
    m_LayoutMatrix.SetIdentity();
    m_LayoutMatrix.Get(0, 0) = k;
    m_LayoutMatrix.Get(1, 1) = -k;
    m_LayoutMatrix.Get(2, 2) = k;
    m_LayoutMatrix.Get(0, 3) = k * offset.x;
    m_LayoutMatrix.Get(1, 3) = k * offset.y;
    m_LayoutMatrix.Get(2, 3) = m_OffsetZ;
    if (Mesh* source = layout->GetMesh())
    {
        mesh->CopyTransformed(*source, m_LayoutMatrix);
        mesh->SetBounds(TransformBounds(source->GetBounds(), m_LayoutMatrix));
    }
    if (MeshRenderer* renderer = FindTextMeshRenderer(*this))
        renderer->SetSharedMesh(PPtr<Mesh>(mesh));
}

void TextMesh::SetupMeshRenderer()
{
    if (!GetGameObjectPtr() || !IsActiveInHierarchy())
        return;
    if (MeshRenderer* renderer = FindTextMeshRenderer(*this))
        renderer->SetSharedMesh(PPtr<Mesh>(GetMesh()));
}

size_t TextMesh::GetRebuildCount()
{
    return g_RebuildCount;
}

void TextMesh::InitializeClass()
{
    RegisterMessageHandler(ClassID::TextMesh, Messages::OnDidAddComponent, &OnTextMeshAddComponent, ClassID::Component);
}

void RebuildAllTextMeshes()
{
    std::vector<Object*> meshes;
    FindObjectsOfClassID(ClassID::TextMesh, &meshes, false);
    for (Object* object : meshes)
        static_cast<TextMesh*>(object)->ApplyToMesh();
}

void RegisterTextMeshClass()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddModuleClassRegistrationHook(&RegisterTextMeshImplementation);
    RegisterTextLayoutHooks();
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(TextMesh)
VOREL_IMPLEMENT_CLASS(TextMesh, &TextMesh::InitializeClass, nullptr, nullptr)
