namespace Tarnholm.UIKit
{
    // An older text input component stored content may still name: the text input's behaviour
    // under a second component type.
    public class UILegacyTextInput : UITextInput
    {
    }
}
