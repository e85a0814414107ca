// The horoscope's window. Places and sizes are pixels at 96 dots per inch; font heights are the
// characters' height in pixels. Controls are listed in creation order.
object Form1: TForm1
  Left = 178
  Top = 116
  Width = 599
  Height = 459
  Caption = '"гороскоп"'
  Color = clYellow
  Font.Color = clWindowText
  Font.Height = 11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  ShowHint = False
  object Label1: TLabel
    Left = 240
    Top = 48
    Width = 316
    Height = 20
    Caption = 'гороскоп с 22 ноября по 23 декабря'
    Font.Color = clRed
    Font.Height = 16
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold, fsItalic]
  end
  object Label2: TLabel
    Left = 184
    Top = 128
    Width = 392
    Height = 20
    Caption = 'Благоприятные                   Неблагоприятные'
    Color = clYellow
    Font.Color = clPurple
    Font.Height = 16
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold, fsItalic]
  end
  object Label3: TLabel
    Left = 240
    Top = 208
    Width = 3
    Height = 13
  end
  object ListBox1: TListBox
    Left = 8
    Top = 24
    Width = 153
    Height = 313
    Hint = 'выберите свой знак задиака  и нажмите Entor'
    AccessibleName = 'Знаки зодиака'
    Color = clWindow
    Font.Color = clWindowText
    Font.Height = 16
    Font.Name = 'MS Sans Serif'
    Font.Style = [fsBold]
    ItemHeight = 20
    Items.Strings = (
      'овен'
      'телец'
      'близнецы'
      'рак'
      'лев'
      'дева'
      'весы'
      'скорпион'
      'стрелец'
      'козерог'
      'водолей'
      'рыбы ')
    ShowHint = True
    TabOrder = 0
    OnClick = ListBox1Click
  end
  object BitBtn1: TBitBtn
    Left = 400
    Top = 296
    Width = 75
    Height = 25
    Hint = 'выберите Close для выхода из программы'
    Font.Color = clWindowText
    Font.Height = 13
    Font.Name = 'MS Sans Serif'
    Font.Style = []
    ShowHint = True
    TabOrder = 1
    Kind = bkClose
  end
end
